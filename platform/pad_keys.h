// The library's keys that a pad makes, kept apart from the kernel's event
// codes: both name their keys KEY_DOWN, KEY_ENTER and so on, with other
// values, so no file may see both (the kernel's are macros and win).
#pragma once

enum class PadKey { kNone, kEnter, kSpace, kEscape, kPause, kTune, kUp, kDown, kLeft, kRight };

// `key` as the library's key buffer holds it, (scancode << 8) | character;
// 0 for kNone.
int pad_key_code(PadKey key);

// Puts `code` (from pad_key_code) into the library's key buffer, as a key
// pressed on the keyboard: simulate_keypress, through the keyboard callback.
void pad_key_put(int code);

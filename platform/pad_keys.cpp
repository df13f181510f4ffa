/*
 * Builds the library's key codes for a pad's keys and hands them to its key buffer. Arrows carry
 * no character, so their low byte is 0.
 */
#include "platform/pad_keys.h"

#include <allegro.h>

int pad_key_code(PadKey key) {
  switch (key) {
    case PadKey::kEnter:
      return KEY_ENTER << 8 | '\r';
    case PadKey::kSpace:
      return KEY_SPACE << 8 | ' ';
    case PadKey::kEscape:
      return KEY_ESC << 8 | 27;
    case PadKey::kPause:
      return KEY_P << 8 | 'p';
    // The key filter takes this one as its silence key unless a name is being typed.
    case PadKey::kTune:
      return KEY_M << 8 | 'm';
    case PadKey::kUp:
      return KEY_UP << 8;
    case PadKey::kDown:
      return KEY_DOWN << 8;
    case PadKey::kLeft:
      return KEY_LEFT << 8;
    case PadKey::kRight:
      return KEY_RIGHT << 8;
    case PadKey::kNone:
      break;
  }
  return 0;
}

void pad_key_put(int code) { simulate_keypress(code); }

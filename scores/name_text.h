// How a player's name turns from typed keys into the bytes of its field, and
// from those bytes back into text to draw: UTF-8 as typed, and Latin-1 for
// the names older saves hold.
#pragma once

#include <cstddef>

#include "scores/highscore_table.h"

// Longest UTF-8 form of one character.
constexpr int kMaxCharBytes = 4;
// Room for a name as text to draw: a 15-byte Latin-1 name doubles in UTF-8.
constexpr int kNameTextBytes = 2 * (kNameBytes - 1) + 1;

// Writes the UTF-8 form of the typed character `code` (a Unicode code point)
// to `out` and returns its length, 1 to 4. Returns 0, writing nothing, for a
// code a name does not hold: control codes (below 32, DEL, 128 to 159), the
// UTF-16 surrogates and anything past U+10FFFF.
int encode_typed_character(int code, char out[kMaxCharBytes]);

// True when the `length` bytes at `bytes` are well-formed UTF-8: no stray or
// missing continuation byte, no overlong form, no surrogate, nothing past
// U+10FFFF.
bool is_valid_utf8(const char* bytes, std::size_t length);

// Where the last character of the valid UTF-8 text of `length` bytes starts;
// 0 for an empty text.
int last_character_start(const char* text, int length);

// The name of `entry` as UTF-8 text to draw, NUL-terminated, never read past
// its 16 bytes: the name's own bytes when they are valid UTF-8, else each byte
// taken as a Latin-1 character.
void name_display_text(const HighScoreEntry& entry, char out[kNameTextBytes]);

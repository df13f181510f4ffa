#include "scores/name_text.h"

#include <cstring>

namespace {

constexpr int kFirstPrintable = 32;
constexpr int kDelete = 127;
constexpr int kLastControl = 0x9f;  // the C1 controls end here
constexpr int kFirstSurrogate = 0xd800;
constexpr int kLastSurrogate = 0xdfff;
constexpr int kLastCodePoint = 0x10ffff;

bool is_continuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

// Length of the sequence that `lead` opens, 0 for a byte that opens none.
int sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;  // a continuation byte, an overlong lead (C0, C1) or past U+10FFFF
}

// The code point of a sequence of `length` bytes whose lead and continuation
// bytes are already known to be well-formed.
long decode_sequence(const unsigned char* bytes, int length) {
  static const unsigned char kLeadMask[] = {0, 0x7f, 0x1f, 0x0f, 0x07};
  long code = bytes[0] & kLeadMask[length];
  for (int i = 1; i < length; ++i) code = (code << 6) | (bytes[i] & 0x3f);
  return code;
}

// The smallest code point that needs `length` bytes: anything below it is an
// overlong form.
long shortest_for(int length) {
  static const long kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  return kShortest[length];
}

// Writes the Latin-1 character `byte` (its code point is its value) as UTF-8
// at `to`; returns the end of what it wrote.
char* append_latin1(char* to, unsigned char byte) {
  if (byte < 0x80) {
    *to++ = static_cast<char>(byte);
  } else {
    *to++ = static_cast<char>(0xc0 | (byte >> 6));
    *to++ = static_cast<char>(0x80 | (byte & 0x3f));
  }
  return to;
}

}  // namespace

int encode_typed_character(int code, char out[kMaxCharBytes]) {
  bool control = code < kFirstPrintable || (code >= kDelete && code <= kLastControl);
  bool surrogate = code >= kFirstSurrogate && code <= kLastSurrogate;
  if (control || surrogate || code > kLastCodePoint) return 0;
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  int length = code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
  static const unsigned char kLeadBits[] = {0, 0, 0xc0, 0xe0, 0xf0};
  for (int i = length - 1; i > 0; --i) {
    out[i] = static_cast<char>(0x80 | (code & 0x3f));
    code >>= 6;
  }
  out[0] = static_cast<char>(kLeadBits[length] | code);
  return length;
}

bool is_valid_utf8(const char* bytes, std::size_t length) {
  const unsigned char* at = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char* end = at + length;
  while (at < end) {
    int size = sequence_length(*at);
    if (size == 0 || end - at < size) return false;
    for (int i = 1; i < size; ++i) {
      if (!is_continuation(at[i])) return false;
    }
    long code = decode_sequence(at, size);
    if (code < shortest_for(size) || (code >= kFirstSurrogate && code <= kLastSurrogate) ||
        code > kLastCodePoint) {
      return false;
    }
    at += size;
  }
  return true;
}

int last_character_start(const char* text, int length) {
  int start = length > 0 ? length - 1 : 0;
  while (start > 0 && is_continuation(static_cast<unsigned char>(text[start]))) --start;
  return start;
}

void name_display_text(const HighScoreEntry& entry, char out[kNameTextBytes]) {
  char name[kNameBytes];
  copy_name_text(entry, name);
  std::size_t length = std::strlen(name);
  if (is_valid_utf8(name, length)) {
    std::memcpy(out, name, length + 1);
    return;
  }
  char* to = out;
  for (std::size_t i = 0; i < length; ++i) to = append_latin1(to, static_cast<unsigned char>(name[i]));
  *to = '\0';
}

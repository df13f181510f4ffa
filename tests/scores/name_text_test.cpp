#include "scores/name_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The name field holding `bytes` (at most 16), padded with NULs.
HighScoreEntry entry_named(const std::string& bytes) {
  HighScoreEntry entry;
  std::memset(entry.name, 0, kNameBytes);
  std::memcpy(entry.name, bytes.data(), bytes.size());
  entry.score = 1;
  return entry;
}

std::string display_text(const std::string& bytes) {
  char text[kNameTextBytes];
  name_display_text(entry_named(bytes), text);
  return text;
}

TEST(NameText, TypedCharactersBecomeUtf8) {
  struct Case {
    int code;
    std::string bytes;  // empty: not typed
  } cases[] = {
      {'A', "A"},
      {' ', " "},
      {'~', "~"},
      {0xa0, "\xc2\xa0"},              // the first printable code past the C1 controls
      {0xe9, "\xc3\xa9"},              // e acute
      {0xff, "\xc3\xbf"},              // y diaeresis, the last Latin-1 letter
      {0x7ff, "\xdf\xbf"},             // the last two-byte form
      {0x800, "\xe0\xa0\x80"},         // the first three-byte form
      {0x20ac, "\xe2\x82\xac"},        // the euro sign
      {0xfffd, "\xef\xbf\xbd"},        // the replacement character
      {0x10000, "\xf0\x90\x80\x80"},   // the first four-byte form
      {0x1f600, "\xf0\x9f\x98\x80"},   // a smiling face
      {0x10ffff, "\xf4\x8f\xbf\xbf"},  // the last code point
      // Not typed: no character, BACKSPACE, ENTER, ESC and the other
      // controls, DEL, the C1 controls, surrogates, and past U+10FFFF.
      {0, ""},
      {8, ""},
      {13, ""},
      {27, ""},
      {31, ""},
      {127, ""},
      {0x80, ""},
      {0x85, ""},
      {0x9f, ""},
      {0xd800, ""},
      {0xdfff, ""},
      {0x110000, ""},
      {0x7fffffff, ""},
      {-1, ""},
  };
  for (const Case& c : cases) {
    char out[kMaxCharBytes] = {'x', 'x', 'x', 'x'};
    int size = encode_typed_character(c.code, out);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(size)), c.bytes) << std::hex << c.code;
    if (size == 0) {
      EXPECT_EQ(std::string(out, 4), "xxxx") << "nothing written for " << std::hex << c.code;
    }
  }
}

TEST(NameText, WellFormedUtf8Only) {
  struct Case {
    const char* what;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"empty", "", true},
      {"ASCII", "Ada Lovelace", true},
      {"two, three and four bytes", "Jos\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true},
      {"the last code point", "\xf4\x8f\xbf\xbf", true},
      {"Latin-1 e acute", "Jos\xe9", false},
      {"a lone continuation byte", "a\x80", false},
      {"a sequence cut short", "\xe2\x82", false},
      {"a sequence cut by an ASCII byte",
       "\xc3"
       "a",
       false},
      {"overlong NUL", "\xc0\x80", false},
      {"overlong slash", "\xe0\x80\xaf", false},
      {"overlong four bytes", "\xf0\x80\x80\x80", false},
      {"a surrogate", "\xed\xa0\x80", false},
      {"past U+10FFFF", "\xf4\x90\x80\x80", false},
      {"lead byte F5", "\xf5\x80\x80\x80", false},
      {"the six-byte code 0x7FFFFFFF", "\xfd\xbf\xbf\xbf\xbf\xbf", false},
      {"FE and FF", "\xfe\xff", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes.data(), c.bytes.size()), c.valid) << c.what;
}

TEST(NameText, StoredNamesAreDrawnAsUtf8OrElseLatin1) {
  struct Case {
    const char* what;
    std::string stored;
    std::string drawn;
  } cases[] = {
      {"ASCII", "Ada", "Ada"},
      {"blank", "              ", "              "},
      {"UTF-8 as typed", "Jos\xc3\xa9 M\xc3\xbcller", "Jos\xc3\xa9 M\xc3\xbcller"},
      {"an older save's Latin-1", "Jos\xe9 M\xfcller", "Jos\xc3\xa9 M\xc3\xbcller"},
      {"the name that hung the formatter", "\xfd\xbf\xbf\xbf\xbf\xbf",
       "\xc3\xbd\xc2\xbf\xc2\xbf\xc2\xbf\xc2\xbf\xc2\xbf"},
      {"fifteen Latin-1 letters, no NUL in the field", std::string(16, '\xe9'),
       [] {
         std::string text;
         for (int i = 0; i < 15; ++i) text += "\xc3\xa9";
         return text;
       }()},
      {"UTF-8 cut in the field's last byte", "abcdefghijklmn\xc3\xa9",
       "abcdefghijklmn\xc3\x83"},  // the 16th byte is never read: C3 alone is Latin-1
  };
  for (const Case& c : cases) EXPECT_EQ(display_text(c.stored), c.drawn) << c.what;
}

TEST(NameText, LastCharacterStart) {
  struct Case {
    std::string text;
    int start;
  } cases[] = {
      {"", 0}, {"a", 0}, {"ab", 1}, {"a\xc3\xa9", 1}, {"\xe2\x82\xac", 0}, {"a\xf0\x9f\x98\x80", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(last_character_start(c.text.data(), static_cast<int>(c.text.size())), c.start) << c.text;
}

}  // namespace

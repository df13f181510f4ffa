// The keys a pad makes are the library's own, as the keyboard gives them:
// this file sees only the library's key names (the kernel's clash with them).
#include "platform/pad_keys.h"

#include <allegro.h>
#include <gtest/gtest.h>

namespace {

struct KeyCase {
  PadKey key;
  int scancode;
  int character;
};

TEST(PadKeys, AreTheLibrarysKeys) {
  const KeyCase cases[] = {
      {PadKey::kEnter, KEY_ENTER, '\r'}, {PadKey::kSpace, KEY_SPACE, ' '}, {PadKey::kEscape, KEY_ESC, 27},
      {PadKey::kPause, KEY_P, 'p'},      {PadKey::kTune, KEY_M, 'm'},      {PadKey::kUp, KEY_UP, 0},
      {PadKey::kDown, KEY_DOWN, 0},      {PadKey::kLeft, KEY_LEFT, 0},     {PadKey::kRight, KEY_RIGHT, 0}};
  for (const KeyCase& c : cases)
    EXPECT_EQ(pad_key_code(c.key), c.scancode << 8 | c.character) << "scancode " << c.scancode;
  EXPECT_EQ(pad_key_code(PadKey::kNone), 0);
}

// A put key is read back as the keyboard's would be.
TEST(PadKeys, APutKeyIsReadFromTheBuffer) {
  clear_keybuf();
  pad_key_put(pad_key_code(PadKey::kDown));
  pad_key_put(pad_key_code(PadKey::kEnter));
  ASSERT_TRUE(keypressed());
  EXPECT_EQ(readkey() >> 8, KEY_DOWN);
  EXPECT_EQ(readkey(), KEY_ENTER << 8 | '\r');
  EXPECT_FALSE(keypressed());
}

}  // namespace

// The keys that mean the same on every screen.
#include "ui/hot_keys.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include "ui/wake.h"

namespace {

// Checks the key translation and the hot key choice on plain values, then the same rules through
// Allegro's key buffer. A key value holds the character in its low eight bits and the scancode
// above them. The buffer tests install the wake-up first and the hot keys after it, then simulate
// presses; an M that is kept out only leaves a request, which hot_keys_serve carries out.
struct FilterCase {
  const char* what;
  int key;
  int wanted;
};

TEST(FilterKey, KeypadEnterIsEnterAndOtherKeysPassUnchanged) {
  const FilterCase cases[] = {
      {"keypad Enter", KEY_ENTER_PAD << 8 | '\r', KEY_ENTER << 8 | '\r'},
      {"keypad Enter without a character", KEY_ENTER_PAD << 8, KEY_ENTER << 8 | '\r'},
      {"Enter", KEY_ENTER << 8 | '\r', KEY_ENTER << 8 | '\r'},
      {"a letter", KEY_A << 8 | 'a', KEY_A << 8 | 'a'},
      {"another keypad key", KEY_PLUS_PAD << 8 | '+', KEY_PLUS_PAD << 8 | '+'},
      {"an arrow", KEY_UP << 8, KEY_UP << 8},
  };
  for (const FilterCase& c : cases) EXPECT_EQ(filter_key(c.key), c.wanted) << c.what;
}

TEST(HotKeys, TheBufferHoldsEnterForKeypadEnterBehindTheWakeUp) {
  ASSERT_EQ(wake_install(), 0);
  hot_keys_install();
  hot_keys_install();  // a second install must not chain the filter to itself
  // A key left in the buffer would be read before the simulated one.
  clear_keybuf();
  simulate_keypress(KEY_ENTER_PAD << 8 | '\r');
  int scancode = 0;
  EXPECT_EQ(ureadkey(&scancode), '\r');
  EXPECT_EQ(scancode, KEY_ENTER);
  simulate_keypress(KEY_B << 8 | 'b');
  EXPECT_EQ(readkey(), KEY_B << 8 | 'b');
}

}  // namespace

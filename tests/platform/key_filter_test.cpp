// The keys that mean the same on every screen.
#include "platform/key_filter.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include "platform/wake.h"

namespace {

// Never reset, so a test that looks for one more silence compares with a count it took beforehand.
int silences = 0;
int switches = 0;
void count_silence() { ++silences; }
void count_switch() { ++switches; }

struct FilterCase {
  const char* what;
  int key;
  int wanted;
};

// A key is Allegro's scancode in the upper bits with the character in the low 8. Keypad Enter is
// replaced as a whole value: even without a character it comes out with '\r', so that code
// comparing the full key sees one Enter only.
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

struct HotKeyCase {
  const char* what;
  int key;
  bool alt;
  bool typing;
  HotKey wanted;
};

// While a name is typed, M is a letter and must not silence anything, but F11 and Alt+Enter give
// no letter and keep working. Either Enter counts only with Alt, and the M is found in both cases
// of the letter.
TEST(HotKeyOf, FindsSilenceAndDisplaySwitchKeys) {
  const HotKeyCase cases[] = {
      {"m", KEY_M << 8 | 'm', false, false, HotKey::kSilence},
      {"M", KEY_M << 8 | 'M', false, false, HotKey::kSilence},
      {"m in a name", KEY_M << 8 | 'm', false, true, HotKey::kNone},
      {"F11", KEY_F11 << 8, false, false, HotKey::kSwitchDisplay},
      {"F11 in a name", KEY_F11 << 8, false, true, HotKey::kSwitchDisplay},
      {"Alt+Enter", KEY_ENTER << 8 | '\r', true, false, HotKey::kSwitchDisplay},
      {"Alt+Enter in a name", KEY_ENTER << 8 | '\r', true, true, HotKey::kSwitchDisplay},
      {"Alt+keypad Enter", KEY_ENTER_PAD << 8 | '\r', true, false, HotKey::kSwitchDisplay},
      {"Enter", KEY_ENTER << 8 | '\r', false, false, HotKey::kNone},
      {"keypad Enter", KEY_ENTER_PAD << 8 | '\r', false, true, HotKey::kNone},
      {"F10", KEY_F10 << 8, false, false, HotKey::kNone},
      {"n", KEY_N << 8 | 'n', false, false, HotKey::kNone},
      {"Alt+a", KEY_A << 8 | 'a', true, false, HotKey::kNone},
  };
  for (const HotKeyCase& c : cases) EXPECT_EQ(hot_key_of(c.key, c.alt, c.typing), c.wanted) << c.what;
}

TEST(KeyFilter, TheBufferHoldsEnterForKeypadEnterBehindTheWakeUp) {
  // The wake-up goes in first and the key filter after it; the keys below must come through with
  // both in place.
  ASSERT_EQ(wake_install(), 0);
  key_filter_install(count_silence, count_switch);
  key_filter_install(count_silence, count_switch);  // a second install must not chain the filter to itself
  clear_keybuf();
  simulate_keypress(KEY_ENTER_PAD << 8 | '\r');
  int scancode = 0;
  // ureadkey returns the character and hands the scancode back separately, so both halves of the
  // rewritten key are checked. readkey below returns them packed in one value.
  EXPECT_EQ(ureadkey(&scancode), '\r');
  EXPECT_EQ(scancode, KEY_ENTER);
  simulate_keypress(KEY_B << 8 | 'b');
  EXPECT_EQ(readkey(), KEY_B << 8 | 'b');
}

TEST(KeyFilter, MIsKeptOutOfTheBufferExceptInAName) {
  ASSERT_EQ(wake_install(), 0);
  key_filter_install(count_silence, count_switch);
  clear_keybuf();
  simulate_keypress(KEY_M << 8 | 'm');
  EXPECT_FALSE(keypressed());
  // The flag counts when the key arrives, not when it is read: it is off again before readkey, and
  // the M is still in the buffer.
  key_filter_typing_name(true);
  simulate_keypress(KEY_M << 8 | 'm');
  key_filter_typing_name(false);
  ASSERT_TRUE(keypressed());
  EXPECT_EQ(readkey(), KEY_M << 8 | 'm');
  // The M kept out asked for the silence; the main thread does it when served.
  const int before = silences;
  key_filter_serve();
  EXPECT_EQ(silences, before + 1);
  key_filter_serve();  // nothing more was asked
  EXPECT_EQ(silences, before + 1);
  EXPECT_EQ(switches, 0);
}

}  // namespace

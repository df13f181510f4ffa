// What M does in this game: the tune silenced and brought back.
#include "app/hot_key_actions.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include "audio/sound_bank.h"
#include "platform/key_filter.h"
#include "platform/wake.h"

namespace {

TEST(HotKeyActions, MSilencesTheTuneAndBringsItBack) {
  ASSERT_EQ(wake_install(), 0);
  hot_key_actions_install();
  clear_keybuf();
  const bool before = sound_bank.silenced();
  simulate_keypress(KEY_M << 8 | 'm');
  EXPECT_FALSE(keypressed());
  key_filter_serve();
  EXPECT_NE(sound_bank.silenced(), before);
  simulate_keypress(KEY_M << 8 | 'm');
  key_filter_serve();
  EXPECT_EQ(sound_bank.silenced(), before);
}

}  // namespace

// Test entry for everything that touches the library: Allegro needs a
// display (the test command provides Xvfb), a keyboard for simulated keys,
// and 16-bit colour. `screen` is a memory bitmap so that drawing can be read
// back with getpixel.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/library_takeover.h"
#include "platform/wake.h"

namespace {

class AllegroEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) {
      std::fprintf(stderr, "These tests need an X display (run them through tools/with-display).\n");
      std::exit(2);
    }
    library_takeover_install();  // the game's own background thread, as in the game
    ASSERT_EQ(allegro_init(), 0);
    library_takeover_timer();  // and its timer driver
    install_timer();
    install_keyboard();
    // The waits sleep as in the game; simulated keys wake them as real ones do.
    ASSERT_EQ(wake_install(), 0);
    set_color_depth(16);
    screen = create_bitmap(640, 480);
    ASSERT_NE(screen, nullptr);
    clear_bitmap(screen);
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new AllegroEnvironment);
  return RUN_ALL_TESTS();
}

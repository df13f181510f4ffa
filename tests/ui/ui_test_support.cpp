/*
 * Gives the UI tests one shared font, simulated key presses and pixel comparisons. The pixel
 * helpers read with getpixel; the key helpers act on Allegro's global key buffer, which
 * RepeatingKey also fills from its own thread.
 */
#include "tests/ui/ui_test_support.h"

#include <allegro.h>

#include "ttf/ttf.h"

namespace {

constexpr char kFontPath[] = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";

}  // namespace

TrueTypeFont* menu_test_font() {
  // Runs once, so a failed load stays null for later calls too.
  static TrueTypeFont* font = [] {
    ttf_init();
    return ttf_load_font(kFontPath);
  }();
  if (font) ttf_set_font_size(font, 0, 20);
  return font;
}

void queue_keys(std::initializer_list<int> scancodes) {
  clear_keybuf();
  // Allegro keeps the scancode above the low byte, which holds the character, here 0.
  for (int scancode : scancodes) simulate_keypress(scancode << 8);
}

::testing::AssertionResult same_block(BITMAP* actual, int ax, int ay, BITMAP* expected, int w, int h) {
  int differing = 0;
  int first_x = -1;
  int first_y = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (getpixel(actual, ax + x, ay + y) != getpixel(expected, x, y)) {
        if (differing++ == 0) {
          first_x = x;
          first_y = y;
        }
      }
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << differing << " pixels differ, the first at (" << first_x << ", " << first_y << ") of the block";
}

int count_colour(BITMAP* bmp, int x, int y, int w, int h, int colour) {
  int count = 0;
  for (int row = y; row < y + h; ++row) {
    for (int column = x; column < x + w; ++column) count += getpixel(bmp, column, row) == colour;
  }
  return count;
}

bool block_is(BITMAP* bmp, int x, int y, int w, int h, int colour) {
  return count_colour(bmp, x, y, w, h, colour) == w * h;
}

// The thread reads stop_ at once, so stop_ must stay declared before thread_.
RepeatingKey::RepeatingKey(int scancode)
    : thread_([this, scancode] {
        while (!stop_) {
          if (!keypressed()) simulate_keypress(scancode << 8);
          std::this_thread::yield();
        }
      }) {}

RepeatingKey::~RepeatingKey() {
  // Must precede join, or the loop would never end. The buffer is cleared last because the thread
  // may leave a press behind.
  stop_ = true;
  thread_.join();
  clear_keybuf();
}

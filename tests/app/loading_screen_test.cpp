/*
 * Draws the loading screen into a memory bitmap and finds where its texts landed by boxing the
 * pixels of each exact colour.
 */
#include "app/loading_screen.h"

#include <allegro.h>
#include <gtest/gtest.h>

namespace {

struct Box {
  // Starts inside out, so the first pixel added sets all four edges; right stays -1 when no pixel
  // matched, which the test checks before the other edges.
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  void add(int x, int y) {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
  }
};

Box pixels_of_colour(BITMAP* bmp, int colour) {
  Box box;
  for (int y = 0; y < bmp->h; ++y)
    for (int x = 0; x < bmp->w; ++x)
      if (getpixel(bmp, x, y) == colour) box.add(x, y);
  return box;
}

TEST(LoadingScreen, StretchedWordInAmberAndVersionLineBottomRight) {
  BITMAP* target = create_bitmap(640, 480);
  ASSERT_NE(target, nullptr);
  // create_bitmap leaves the pixels undefined, and stray ones could match a colour looked for
  // below.
  clear_bitmap(target);
  draw_loading_screen(target);

  Box word = pixels_of_colour(target, makecol(255, 205, 4));
  ASSERT_GE(word.right, 0) << "no amber pixels";
  EXPECT_GE(word.left, 120);
  EXPECT_GE(word.top, 205);
  EXPECT_LE(word.right, 519);
  EXPECT_LE(word.bottom, 274);
  EXPECT_GT(word.right - word.left, 300);  // stretched, not drawn at 8x8

  Box version = pixels_of_colour(target, makecol(123, 255, 64));
  ASSERT_GE(version.right, 0) << "no green pixels";
  EXPECT_GE(version.top, 470);
  EXPECT_LE(version.bottom, 477);
  // 17 characters of 8 pixels each, flush right: 640 - 136 = 504.
  EXPECT_EQ(version.left, 640 - 17 * 8);
  EXPECT_GE(version.right, 632);  // the last letter ends at the right edge
  EXPECT_LE(version.right, 639);
  destroy_bitmap(target);
}

}  // namespace

/*
 * Draws the word small into a temporary bitmap and stretches that onto the target, then writes the
 * version line there directly.
 */
#include "app/loading_screen.h"

#include <allegro.h>

#include "build_settings.h"
#include "platform/picture_size.h"

namespace {

constexpr int kWordWidth = 60;
constexpr int kWordHeight = 10;
constexpr int kWordX = 120;
constexpr int kWordY = 205;
constexpr int kStretchedWidth = 400;
constexpr int kStretchedHeight = 70;
constexpr int kVersionRight = kPictureWidth;
constexpr int kVersionTop = 470;

}  // namespace

void draw_loading_screen(BITMAP* target) {
  BITMAP* word = create_bitmap(kWordWidth, kWordHeight);
  // Without memory for the bitmap the word is left out, but the version line still appears.
  if (word) {
    clear_bitmap(word);
    // Background 0 behind the letters, as the library's own text mode starts.
    textout_ex(word, font, "Loading", 0, 0, makecol(255, 205, 4), 0);
    stretch_sprite(target, word, kWordX, kWordY, kStretchedWidth, kStretchedHeight);
    destroy_bitmap(word);
  }
  // The text ends at kVersionRight, and -1 lets the picture behind it show through.
  textout_right_ex(target, font, kVersionLine, kVersionRight, kVersionTop, makecol(123, 255, 64), -1);
}

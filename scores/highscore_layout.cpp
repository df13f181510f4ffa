#include "scores/highscore_layout.h"

#include <allegro.h>

#include <algorithm>
#include <cstdio>

#include "ttf/ttf.h"

namespace highscore_layout {

int name_indent(const TrueTypeFont* font) { return ttf_text_length(font, "10.h"); }

int score_x(const TrueTypeFont* font, int score) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", score);
  return std::min(kRowScoreX, kScoreRightEdge - ttf_text_length(font, text));
}

Box entry_row_box(const TrueTypeFont* font, int place) {
  return Box{kRowNumberX + name_indent(font) - kRowMargin, row_y(place), kScreenWidth - 1,
             row_y(place) + kRowTextHeight - 1};
}

int highscore_amber() { return makecol(255, 205, 4); }

int highscore_red() { return makecol(255, 0, 0); }

}  // namespace highscore_layout

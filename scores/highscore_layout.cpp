/*
 * Turns the header's constants into positions by measuring text, and supplies the colours. Widths
 * depend on the current size of the caller's font; score_place alone changes that size, and puts
 * it back.
 */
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
  // The smaller x wins: a score 30 pixels wide stays at 598, one 60 wide starts at 576.
  return std::min(kRowScoreX, kScoreRightEdge - ttf_text_length(font, text));
}

ScorePlace score_place(TrueTypeFont* font, int score, int row_top, int name_right) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", score);
  const int x = score_x(font, score);
  // The name's advance already ends in its last letter's side bearing.
  const int room = kScoreRightEdge - name_right;
  if (x >= name_right || room <= 0) return ScorePlace{x, row_top, kRowSize};
  int size = kRowSize;
  int width = ttf_text_length(font, text);
  while (width > room && size > kSmallestScoreSize) {
    ttf_set_font_size(font, 0, --size);
    width = ttf_text_length(font, text);
  }
  // Later measurements rely on the row size. For a score shrunk to 20 in a row at 50, y becomes 60
  // and the baseline stays at 80.
  ttf_set_font_size(font, 0, kRowSize);
  // Text stands from its top down to the baseline at top + size.
  return ScorePlace{kScoreRightEdge - width, row_top + kRowSize - size, size};
}

Box entry_row_box(const TrueTypeFont* font, int place) {
  return Box{kRowNumberX + name_indent(font) - kRowMargin, row_y(place), kScreenWidth - 1,
             row_y(place) + kRowTextHeight - 1};
}

int highscore_amber() { return makecol(255, 205, 4); }

int highscore_red() { return makecol(255, 0, 0); }

}  // namespace highscore_layout

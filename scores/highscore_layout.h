// Where the high-score screen puts things on its canvas of the picture's size, and in
// which colours.
#pragma once

#include "platform/picture_size.h"

struct TrueTypeFont;

namespace highscore_layout {

constexpr int kScreenWidth = kPictureWidth;
constexpr int kScreenHeight = kPictureHeight;
constexpr int kScreenCentreX = kPictureCentreX;
constexpr int kTitleY = 0;
constexpr int kTitleSize = 40;  // font pixel size of the title
constexpr int kRowSize = 30;    // font pixel size of the rows
constexpr int kFirstRowY = 50;
constexpr int kRowPitch = 43;
constexpr int kRowNumberX = 32;
constexpr int kRowScoreX = 598;       // scores are left-aligned here while they fit
constexpr int kScoreRightEdge = 636;  // a wider score ends here instead
constexpr int kRowMargin = 5;         // a cleared row reaches this far around its text
// Ten rows fill the picture down to its bottom edge (the tenth row's
// descenders reach y 474), so "Press Space" stands in the free corner left of
// the title, at the row size, its baseline on the title's (text is drawn
// from y down to the baseline at y + size). Its left edge mirrors the
// notice's right edge.
constexpr int kPromptX = 4;
constexpr int kPromptY = kTitleY + kTitleSize - kRowSize;
// Height of a row's old text, descenders included: a row cleared for a new
// name ends here, above the next row.
constexpr int kRowTextHeight = 36;
constexpr int kNoticeSize = 20;  // "Not saved": top right, clear of the title
constexpr int kNoticeY = 12;

// Top of row k (0 to 9).
constexpr int row_y(int k) { return kFirstRowY + kRowPitch * k; }
// Left end of `score` in a row: kRowScoreX, or further left so that a wide
// score ends at kScoreRightEdge. `font` must be at the row size.
int score_x(const TrueTypeFont* font, int score);
// Where and how large a row's score is drawn when the row's name ends at
// `name_right`: at the row size where score_x leaves room after the name;
// otherwise smaller, ending at kScoreRightEdge, its baseline on the row's
// (only an edited table holds a score that wide: a game's stay far narrower).
// Leaves `font` at the row size.
struct ScorePlace {
  int x, y, size;
};
ScorePlace score_place(TrueTypeFont* font, int score, int row_top, int name_right);
constexpr int kSmallestScoreSize = 8;
// The box a row's name and score own while a new name is typed at `place`:
// from just before the name to the right edge, the row's text with its
// descenders. Corners [x0, x1] x [y0, y1], inclusive.
struct Box {
  int x0, y0, x1, y1;
};
Box entry_row_box(const TrueTypeFont* font, int place);
// Distance from the row number to the name: the width of "10.h" in `font`,
// which must be at the row size.
int name_indent(const TrueTypeFont* font);
// Titles, the prompt and the player's own entry.
int highscore_amber();
// The table rows.
int highscore_red();

}  // namespace highscore_layout

// Where the high-score screen puts things on its 640 by 480 canvas, and in
// which colours.
#pragma once

struct TrueTypeFont;

namespace highscore_layout {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kScreenCentreX = 320;
constexpr int kTitleY = 0;
constexpr int kRowSize = 30;  // font pixel size of the rows
constexpr int kFirstRowY = 50;
constexpr int kRowPitch = 43;
constexpr int kRowNumberX = 32;
constexpr int kRowScoreX = 598;  // scores are left-aligned here
constexpr int kRowMargin = 5;    // a cleared row reaches this far around its text
constexpr int kPromptY = 430;

// Top of row k (0 to 9).
constexpr int row_y(int k) { return kFirstRowY + kRowPitch * k; }
// Distance from the row number to the name: the width of "10.h" in `font`,
// which must be at the row size.
int name_indent(const TrueTypeFont* font);
// Titles, the prompt and the player's own entry.
int highscore_amber();
// The table rows.
int highscore_red();

}  // namespace highscore_layout

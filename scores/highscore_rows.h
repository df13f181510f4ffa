// The ten rows of the high-score table: place, name and score.
#pragma once

struct BITMAP;
struct TrueTypeFont;
struct HighScoreEntry;

// Draws the ten `entries` as the table's rows on `canvas` in red, `font` at
// the row size. Names go through the plain text path, never a formatter:
// valid UTF-8 as it is, anything else as Latin-1.
void draw_highscore_rows(BITMAP* canvas, TrueTypeFont* font, const HighScoreEntry* entries);

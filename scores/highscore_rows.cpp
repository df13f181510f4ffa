/*
 * Draws the rows from top to bottom, each as number, name, then score, because the score's place
 * depends on where the name ends. One shared indent lines the names up.
 */
#include "scores/highscore_rows.h"

#include <allegro.h>

#include "scores/highscore_layout.h"
#include "scores/highscore_table.h"
#include "scores/name_text.h"
#include "ttf/ttf.h"

namespace {

namespace layout = highscore_layout;

void draw_row(BITMAP* canvas, TrueTypeFont* font, int indent, int k, const HighScoreEntry& entry) {
  char name[kNameTextBytes];
  name_display_text(entry, name);
  int colour = layout::highscore_red();
  int name_x = layout::kRowNumberX + indent;
  ttf_textprintf_aa(canvas, font, layout::kRowNumberX, layout::row_y(k), colour, "%d.", k + 1);
  ttf_textout_aa(canvas, font, name, name_x, layout::row_y(k), colour);
  layout::ScorePlace place =
      layout::score_place(font, entry.score, layout::row_y(k), name_x + ttf_text_length(font, name));
  // score_place returns a size but leaves the font at the row size, so it is set here and restored
  // afterwards; otherwise a shrunken score would shrink the next row too.
  ttf_set_font_size(font, 0, place.size);
  ttf_textprintf_aa(canvas, font, place.x, place.y, colour, "%d", entry.score);
  ttf_set_font_size(font, 0, layout::kRowSize);
}

}  // namespace

void draw_highscore_rows(BITMAP* canvas, TrueTypeFont* font, const HighScoreEntry* entries) {
  int indent = layout::name_indent(font);
  for (int k = 0; k < kHighScoreEntries; ++k) draw_row(canvas, font, indent, k, entries[k]);
}

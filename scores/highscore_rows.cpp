#include "scores/highscore_rows.h"

#include <allegro.h>

#include "scores/highscore_layout.h"
#include "scores/highscore_table.h"
#include "scores/name_text.h"
#include "ttf/ttf.h"

namespace {

namespace layout = highscore_layout;

void draw_row(BITMAP* canvas, const TrueTypeFont* font, int indent, int k, const HighScoreEntry& entry) {
  char name[kNameTextBytes];
  name_display_text(entry, name);
  int colour = layout::highscore_red();
  ttf_textprintf_aa(canvas, font, layout::kRowNumberX, layout::row_y(k), colour, "%d.", k + 1);
  ttf_textout_aa(canvas, font, name, layout::kRowNumberX + indent, layout::row_y(k), colour);
  ttf_textprintf_aa(canvas, font, layout::score_x(font, entry.score), layout::row_y(k), colour, "%d",
                    entry.score);
}

}  // namespace

void draw_highscore_rows(BITMAP* canvas, const TrueTypeFont* font, const HighScoreEntry* entries) {
  int indent = layout::name_indent(font);
  for (int k = 0; k < kHighScoreEntries; ++k) draw_row(canvas, font, indent, k, entries[k]);
}

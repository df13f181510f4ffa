#include "scores/highscore_screen.h"

#include <allegro.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "diag/codes.h"
#include "diag/debug_log.h"
#include "platform/display.h"
#include "platform/key_wait.h"
#include "scores/highscore_layout.h"
#include "scores/highscore_rows.h"
#include "scores/highscore_table.h"
#include "ttf/ttf.h"

namespace {

namespace layout = highscore_layout;

constexpr int kMenuSize = 20;  // the size every other screen draws the shared font at
constexpr int kNameMaxChars = 14;

// Leaves the font at the row size, which the name entry goes on using.
void draw_table(BITMAP* canvas, TrueTypeFont* font, const HighScoreEntry* entries, bool with_prompt) {
  clear_bitmap(canvas);
  ttf_set_font_size(font, 0, layout::kTitleSize);
  ttf_textout_centre_aa(canvas, font, "HighScores", layout::kScreenCentreX, layout::kTitleY,
                        layout::highscore_amber());
  ttf_set_font_size(font, 0, layout::kRowSize);
  draw_highscore_rows(canvas, font, entries);
  if (with_prompt)
    ttf_textout_aa(canvas, font, "Press Space", layout::kPromptX, layout::kPromptY,
                   layout::highscore_amber());
}

// A save that failed is said in the free corner beside the title, so that
// the table shown from memory is not taken for the saved one.
void draw_not_saved(BITMAP* canvas, TrueTypeFont* font) {
  ttf_set_font_size(font, 0, layout::kNoticeSize);
  ttf_textout_right_aa(canvas, font, "Not saved", layout::kScoreRightEdge, layout::kNoticeY,
                       layout::highscore_red());
  ttf_set_font_size(font, 0, layout::kRowSize);
}

void copy_to_screen(BITMAP* canvas) {
  blit(canvas, display_picture(), 0, 0, 0, 0, canvas->w, canvas->h);
  display_present();
}

void store_name(HighScoreEntry& entry, const char* typed) {
  std::memset(entry.name, 0, kNameBytes);
  if (typed) std::memcpy(entry.name, typed, strnlen(typed, kNameBytes - 1));
}

}  // namespace

HighScoreEntry HighScoreTable::show(int score, int place) { return present(score, place, true); }

HighScoreEntry HighScoreTable::present(int score, int place, bool reload) {
  HighScoreEntry named{};
  if (reload) debug_log.write_line("HIGHSCORE:DRAW: Loading File:", load_file());
  BITMAP* canvas = create_bitmap(layout::kScreenWidth, layout::kScreenHeight);
  if (!canvas) {
    // Without a canvas there is nothing to show and no name can be echoed,
    // so the table is left as it is.
    debug_log.write_line("HIGHSCORE:DRAW: Bitmap allocation error!", -1);
    ttf_set_font_size(text_font, 0, kMenuSize);
    return named;
  }
  bool new_entry = score != 0 && place >= 0 && place < kHighScoreEntries;
  // While a name is typed SPACE types a blank; the prompt comes with the
  // table drawn after ENTER, when SPACE goes on.
  draw_table(canvas, text_font, entries, !new_entry);
  if (!reload) draw_not_saved(canvas, text_font);
  copy_to_screen(canvas);
  if (new_entry) {
    named = name_new_entry(canvas, score, place);
    int saved = save_entry(named);
    debug_log.write_line("HIGHSCORE:DRAW: Saving File:", saved);
    // After a failed save the file may still hold the older table; only the
    // table in memory has the new entry, so that is the one shown, marked as
    // not saved.
    present(0, 0, saved == HS_FILE_OK);
  }
  ttf_set_font_size(text_font, 0, kMenuSize);
  destroy_bitmap(canvas);
  return named;
}

HighScoreEntry HighScoreTable::name_new_entry(BITMAP* canvas, int score, int place) {
  int indent = layout::name_indent(text_font);
  int name_x = layout::kRowNumberX + indent;
  int y = layout::row_y(place);
  // Blank the old name and score of the row; the rows below keep their old
  // picture while the name is typed.
  layout::Box row = layout::entry_row_box(text_font, place);
  rectfill(canvas, row.x0, row.y0, row.x1, row.y1, 0);
  ttf_textprintf_aa(canvas, text_font, layout::score_x(text_font, score), y, layout::highscore_amber(), "%d",
                    score);
  std::unique_ptr<char[]> name = enter_name(canvas, name_x, y, layout::highscore_amber(), kNameMaxChars);
  HighScoreEntry entry;
  store_name(entry, name.get());
  entry.score = score;
  return entry;
}

namespace {

void wait_for_space_then_clear() {
  wait_for_key(KEY_SPACE);
  clear_bitmap(display_picture());
  display_present();
}

}  // namespace

int show_highscores() {
  highscore_table.load_file();
  highscore_table.show(0, 0);
  wait_for_space_then_clear();
  return MENU_REDRAW;
}

void pass_to_highscores(int score, const TakenEntry& taken) {
  int place = highscore_table.place_of(score);
  char line[DebugLog::kLineSize];
  std::snprintf(line, sizeof line, "GAME:HIGHSCORE: Passed to highscores with %d points, got %d place", score,
                place);
  debug_log.write_line(line, -1);
  if (place == kNoPlace) return;
  debug_log.write_line("GAME:HIGHSCORE: Player passed to highscores!", -1);
  // The merged save may have put the entry on another row than `place`, or
  // pushed it out: the replay goes with the entry as typed.
  const HighScoreEntry entry = highscore_table.show(score, place);
  if (score != 0 && taken) taken(entry);
  wait_for_space_then_clear();
}

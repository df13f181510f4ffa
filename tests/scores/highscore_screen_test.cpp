/*
 * Runs `show` against a table file in the test's own folder and judges it by what it leaves in
 * four places: the pixels of `screen`, the table in memory, the file and the log. Expected
 * pictures are put together from the same layout functions, either as ink spans of a text drawn
 * alone or as whole bitmaps compared pixel by pixel. Keys are queued before the call, or typed
 * during it where the half-typed screen matters. The font is shared state: the helpers that
 * measure or draw leave it at another size, so tests set it back to 20.
 */
#include "scores/highscore_screen.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "diag/codes.h"
#include "scores/highscore_layout.h"
#include "tests/scores/score_test_support.h"
#include "tests/scores/screen_fixture.h"

namespace {

namespace layout = highscore_layout;

const char kTablePath[] = "Data/BramHS.dat";
// Ends in its newline so that it can be joined to the lines that follow it, which lets a test
// check the order of log lines and that nothing stands between them.
const char kLoadOk[] = "HIGHSCORE:DRAW: Loading File: HS_FILE_OK\n";

// The ENTER is what ends the name, so a `show` that adds an entry needs it queued too: "bob" makes
// four keys.
std::vector<Key> name_then_enter(const std::string& name) {
  std::vector<Key> keys = typed(name);
  keys.push_back(enter_key());
  return keys;
}

// Uses EXPECT, so one wrong entry does not hide the rest. `what` tells apart the comparisons when
// a test makes several, such as memory and file.
void expect_same_table(const HighScoreTable& actual, const HighScoreTable& expected, const char* what) {
  for (int i = 0; i < kHighScoreEntries; ++i) {
    EXPECT_EQ(name_of(actual.entries[i]), name_of(expected.entries[i])) << what << " entry " << i;
    EXPECT_EQ(actual.entries[i].score, expected.entries[i].score) << what << " entry " << i;
  }
}

// The font passed to `show` is used at other sizes for the title and the rows, so this checks that
// the caller gets it back at 20.
void expect_font_at_menu_size(const TrueTypeFont* font) {
  EXPECT_EQ(ttf_get_font_height(font), 20);
  EXPECT_EQ(ttf_get_font_width(font), 20);
}

// Columns [left, right] holding exact `colour` within rows [y0, y1).
std::pair<int, int> colour_span(BITMAP* bmp, int colour, int y0, int y1) {
  // A colour that is not there gives {-1, -1}, whose width is 0 like that of a single column.
  // Columns count from the left edge of `bmp`, so for a sub-bitmap the caller adds its x offset.
  int left = -1, right = -1;
  for (int x = 0; x < bmp->w; ++x) {
    // Looks at one column at a time. Empty columns between letters are passed over, so the span
    // runs from the first letter to the last. Blended edge pixels are not the exact colour and do
    // not count, which is why spans are compared with spans of the same text.
    if (count_colour(bmp, colour, x, y0, x + 1, y1) == 0) continue;
    if (left < 0) left = x;
    right = x;
  }
  return {left, right};
}

// `before` is what the file holds and `table` is what `show` works on; keeping them apart lets a
// test see which of the two changed. `table_file` keeps the bytes of the file as saved, to show
// later that it was not written again.
class HighScoreScreenTest : public ScreenTest {
 protected:
  // A file of 100, 90, ..., 10 named p0 .. p9, and the same table in `before`.
  void write_falling_file() {
    fill_falling(before, 100, 10);
    before.save_file();
    table_file = dir.read(kTablePath);
  }
  HighScoreTable before;
  std::string table_file;
};

TEST_F(HighScoreScreenTest, ShowWithoutScoreOnlyDraws) {
  write_falling_file();
  // With a score of 0 the place must not matter, so 50, far past the last entry, is tried as well.
  for (int place : {0, 4, 9, 50}) {
    // Scores that differ from the file's, so that a match with `before` can only come from
    // loading.
    fill_falling(table, 5, 1);
    feed_keys(typed("q"));
    table.show(0, place);
    expect_same_table(table, before, "loaded from the file");
    EXPECT_EQ(dir.read(kTablePath), table_file) << place;
    EXPECT_EQ(drain_keys().size(), 1u) << "no key is read";
    expect_font_at_menu_size(font);
  }
  EXPECT_EQ(log_text().find("Saving"), std::string::npos);
}

// Ink columns [left, right] of `text` drawn alone at x 0 at the font's size.
std::pair<int, int> ink_alone(TrueTypeFont* font, const char* text, int colour);

// The prompt and the title are both amber, so one span over the whole strip would run them
// together. The strip is cut just after the prompt's last column and each part is measured alone.
TEST_F(HighScoreScreenTest, LayoutOfTheTable) {
  // Starting at 99 the scores are 99, 89, ..., 9: at most two digits, the widths that start
  // exactly at `kRowScoreX`.
  fill_falling(before, 99, 10);
  before.save_file();
  table.show(0, 0);
  // `show` has put the font back to 20, and the texts below must be measured at the size they were
  // drawn.
  ttf_set_font_size(font, 0, layout::kRowSize);
  const int amber = layout::highscore_amber();
  std::pair<int, int> prompt_alone = ink_alone(font, "Press Space", amber);
  // The text was drawn alone at x 0, so adding `kPromptX` turns its last ink column into a screen
  // column.
  int prompt_right = layout::kPromptX + prompt_alone.second;
  BITMAP* left = create_sub_bitmap(screen, 0, 0, prompt_right + 1, layout::row_y(0));
  std::pair<int, int> prompt = colour_span(left, amber, 0, layout::row_y(0));
  destroy_bitmap(left);
  EXPECT_EQ(prompt.first, layout::kPromptX + prompt_alone.first)
      << "the prompt in the corner left of the title";
  BITMAP* right = create_sub_bitmap(screen, prompt_right + 1, 0, layout::kScreenWidth - prompt_right - 1,
                                    layout::row_y(0));
  std::pair<int, int> title = colour_span(right, amber, 0, layout::row_y(0));
  destroy_bitmap(right);
  // Title columns count from the sub-bitmap's edge, so its offset is added back. The middle of the
  // ink may lie a little off the middle of the text's full width, hence the tolerance of 3.
  EXPECT_NEAR(prompt_right + 1 + (title.first + title.second) / 2.0, layout::kScreenCentreX, 3.0);
  EXPECT_GT(title.second - title.first, 150) << "drawn at 40 pixels";
  int name_x = layout::kRowNumberX + layout::name_indent(font);
  for (int k = 0; k < kHighScoreEntries; ++k) {
    // The last row is cut at the bottom of the screen, in case its full pitch reaches past it.
    int top = layout::row_y(k),
        bottom = std::min(layout::row_y(k) + layout::kRowPitch, layout::kScreenHeight);
    std::pair<int, int> row = colour_span(screen, layout::highscore_red(), top, bottom);
    EXPECT_GE(row.first, layout::kRowNumberX) << k;
    // A digit's ink can begin a few columns after the position the text is drawn at.
    EXPECT_LE(row.first, layout::kRowNumberX + 6) << k;
    EXPECT_GT(count_colour(screen, layout::highscore_red(), name_x, top, name_x + 10, bottom), 0)
        << "name of " << k;
    EXPECT_GT(count_colour(screen, layout::highscore_red(), layout::kRowScoreX, top, layout::kRowScoreX + 12,
                           bottom),
              0)
        << k;
    // The names are only two characters long, so from 60 columns after their start up to the score
    // there must be no red.
    EXPECT_EQ(count_colour(screen, layout::highscore_red(), name_x + 60, top, layout::kRowScoreX, bottom), 0)
        << k;
    EXPECT_EQ(count_colour(screen, amber, 0, top, layout::kScreenWidth, bottom), 0)
        << "row " << k << " is red only";
  }
  ttf_set_font_size(font, 0, 20);
}

// Works at the font's current size and looks only at the first `kRowPitch` rows, so the caller
// sets a size that fits a row first.
std::pair<int, int> ink_alone(TrueTypeFont* font, const char* text, int colour) {
  BITMAP* alone = create_bitmap(layout::kScreenWidth, layout::kScreenHeight);
  clear_bitmap(alone);
  ttf_textout_aa(alone, font, text, 0, 0, colour);
  std::pair<int, int> span = colour_span(alone, colour, 0, layout::kRowPitch);
  destroy_bitmap(alone);
  return span;
}

TEST_F(HighScoreScreenTest, ScoresOfAnyWidthAreWholeAndInsideTheScreen) {
  // Widths from eight characters down to one, with and without a sign. They are not in falling
  // order: row k must show `scores[k]`, so the test also relies on saving and loading keeping each
  // entry in its place.
  const int scores[] = {99999999, -9999999, 12345678, 1234, 100, 99, 10, 7, -5};
  for (int k = 0; k < 9; ++k) {
    std::snprintf(before.entries[k].name, kNameBytes, "p%d", k);
    before.entries[k].score = scores[k];
  }
  before.save_file();
  table.show(0, 0);
  ttf_set_font_size(font, 0, layout::kRowSize);
  for (int k = 0; k < 9; ++k) {
    std::string text = std::to_string(scores[k]);
    std::pair<int, int> alone = ink_alone(font, text.c_str(), layout::highscore_red());
    int top = layout::row_y(k);
    // Names are red as well, so the search starts at column 400, past them; 400 is added back
    // wherever a screen column is needed.
    BITMAP* row = create_sub_bitmap(screen, 400, top, layout::kScreenWidth - 400, layout::kRowPitch);
    std::pair<int, int> shown = colour_span(row, layout::highscore_red(), 0, layout::kRowPitch);
    destroy_bitmap(row);
    // Equal ink widths mean that no digit is cut off at either end.
    EXPECT_EQ(shown.second - shown.first, alone.second - alone.first) << text << " is drawn whole";
    EXPECT_LT(400 + shown.second, layout::kScreenWidth) << text;
    // From -9 to 99 a score has at most two characters and must start at `kRowScoreX`. Taking off
    // `alone.first` removes the gap before the first glyph's ink. The start of wider scores is not
    // checked here.
    if (scores[k] >= -9 && scores[k] <= 99) {
      EXPECT_EQ(400 + shown.first - alone.first, layout::kRowScoreX) << text << " stays where it was";
    }
  }
  ttf_set_font_size(font, 0, 20);
}

// One piece of text on the screen, drawn where the layout puts it.
struct Item {
  std::string text;
  int size;
  // `x` is the left edge of the text, or its middle when `centred` is set.
  int x, y;
  bool centred;
  int colour;
};

// The title, the prompt and each row's number, name and score of `table`.
std::vector<Item> screen_items(TrueTypeFont* font, const HighScoreTable& table) {
  // The order is relied on by index: 0 is the title, 1 the prompt, and row k has its number at 2 +
  // 3k, its name at 3 + 3k and its score at 4 + 3k. The font is left at the row size.
  const int amber = layout::highscore_amber(), red = layout::highscore_red();
  std::vector<Item> items = {
      {"HighScores", layout::kTitleSize, layout::kScreenCentreX, layout::kTitleY, true, amber},
      {"Press Space", layout::kRowSize, layout::kPromptX, layout::kPromptY, false, amber}};
  ttf_set_font_size(font, 0, layout::kRowSize);
  int name_x = layout::kRowNumberX + layout::name_indent(font);
  for (int k = 0; k < kHighScoreEntries; ++k) {
    const HighScoreEntry& entry = table.entries[k];
    int y = layout::row_y(k);
    items.push_back({std::to_string(k + 1) + ".", layout::kRowSize, layout::kRowNumberX, y, false, red});
    items.push_back({name_of(entry), layout::kRowSize, name_x, y, false, red});
    // The score's place depends on where the name ends, as `score_place` may pick a smaller size
    // beside a long name; the item takes its size and position from there.
    const int name_right = name_x + ttf_text_length(font, name_of(entry).c_str());
    layout::ScorePlace score = layout::score_place(font, entry.score, y, name_right);
    items.push_back({std::to_string(entry.score), score.size, score.x, score.y, false, red});
  }
  return items;
}

// Sets the size for each item, as the title and narrowed scores differ from the rows, and leaves
// the font at that size.
void draw_item(BITMAP* bmp, TrueTypeFont* font, const Item& item) {
  ttf_set_font_size(font, 0, item.size);
  if (item.centred)
    ttf_textout_centre_aa(bmp, font, item.text.c_str(), item.x, item.y, item.colour);
  else
    ttf_textout_aa(bmp, font, item.text.c_str(), item.x, item.y, item.colour);
}

// Each item drawn alone on black: which item (index) inks each pixel, -1 for
// none, and how many pixels two items ink at once.
struct InkMap {
  // One slot per screen pixel, at y * width + x.
  std::vector<int> owner;
  int shared = 0;
  std::string first_clash;
};

// `composite` must be as large as the screen; it is cleared and then holds all items together.
// Where two items meet, the earlier one keeps the pixel and the later one only adds to `shared`,
// so `composite` is a fair picture of the screen only while `shared` is 0.
InkMap ink_map(TrueTypeFont* font, const std::vector<Item>& items, BITMAP* composite) {
  InkMap map;
  map.owner.assign(layout::kScreenWidth * layout::kScreenHeight, -1);
  BITMAP* alone = create_bitmap(layout::kScreenWidth, layout::kScreenHeight);
  clear_bitmap(composite);
  for (std::size_t i = 0; i < items.size(); ++i) {
    clear_bitmap(alone);
    draw_item(alone, font, items[i]);
    for (int y = 0; y < alone->h; ++y)
      for (int x = 0; x < alone->w; ++x) {
        int pixel = getpixel(alone, x, y);
        // Each item is drawn on black, so anything but 0 is its ink, blended edges included.
        if (pixel == 0) continue;
        int& owner = map.owner[y * alone->w + x];
        if (owner >= 0) {
          // The old value of `shared` is tested, so the names are noted for the first clash only
          // while the count goes on.
          if (map.shared++ == 0)
            map.first_clash = "\"" + items[owner].text + "\" and \"" + items[i].text + "\"";
          continue;
        }
        owner = static_cast<int>(i);
        putpixel(composite, x, y, pixel);
      }
  }
  destroy_bitmap(alone);
  return map;
}

// Pixels inked by another item than `item` within `margin` of its ink.
int ink_near(const InkMap& map, int item, int margin) {
  // Counts each foreign pixel once, however much of the item's ink is near it: the search of the
  // square around it, 3 by 3 for a margin of 1, stops at the first hit.
  int near = 0;
  for (int y = 0; y < layout::kScreenHeight; ++y)
    for (int x = 0; x < layout::kScreenWidth; ++x) {
      int owner = map.owner[y * layout::kScreenWidth + x];
      if (owner < 0 || owner == item) continue;
      bool close = false;
      for (int dy = -margin; dy <= margin && !close; ++dy)
        for (int dx = -margin; dx <= margin && !close; ++dx) {
          int nx = x + dx, ny = y + dy;
          // The bounds are tested before the index is used. Without the test on `nx`, a pixel at
          // one side of the screen would be taken for a neighbour of one at the other side.
          close = nx >= 0 && ny >= 0 && nx < layout::kScreenWidth && ny < layout::kScreenHeight &&
                  map.owner[ny * layout::kScreenWidth + nx] == item;
        }
      if (close) ++near;
    }
  return near;
}

// All ten places taken by names of the widest letter, with scores of every
// width a table can hold: the screen is every item drawn whole where the
// layout puts it, no pixel of one over another, and the prompt stands clear
// of the rest. Scores too wide to stand beside such a name at the row size
// (only an edited table holds them) are drawn smaller.
TEST_F(HighScoreScreenTest, FullTableOfWideNamesLeavesEveryItemWhole) {
  const int scores[kHighScoreEntries] = {INT32_MAX, 99999999, 999999, 9999, 99, 9, 0, -9, -99999, INT32_MIN};
  for (int k = 0; k < kHighScoreEntries; ++k) {
    std::snprintf(before.entries[k].name, kNameBytes, "%s", "WWWWWWWWWWWWWW");
    before.entries[k].score = scores[k];
  }
  before.save_file();
  table.show(0, 0);
  // Built from `before`, the table that was saved, so the picture also proves that `show` loaded
  // these entries.
  std::vector<Item> items = screen_items(font, before);
  BITMAP* composite = create_bitmap(layout::kScreenWidth, layout::kScreenHeight);
  InkMap map = ink_map(font, items, composite);
  EXPECT_EQ(map.shared, 0) << "pixels inked twice, first by " << map.first_clash;
  EXPECT_EQ(differing_pixels(screen, composite, 0, 0, layout::kScreenWidth, layout::kScreenHeight), 0)
      << "the screen is every item drawn alone";
  const int prompt = 1;
  // Without this a prompt that was not drawn would pass the next check, since nothing can be near
  // ink that is not there.
  EXPECT_GT(std::count(map.owner.begin(), map.owner.end(), prompt), 300) << "the prompt is drawn";
  EXPECT_EQ(ink_near(map, prompt, layout::kRowMargin), 0) << "the prompt touches other text";
  // Scores that fit beside the name keep the row size.
  for (int k = 2; k < 9; ++k) EXPECT_EQ(items[2 + 3 * k + 2].size, layout::kRowSize) << scores[k];
  destroy_bitmap(composite);
  ttf_set_font_size(font, 0, 20);
}

// Clears every pixel that the prompt alone would ink.
void erase_prompt(BITMAP* bmp, TrueTypeFont* font) {
  // The prompt drawn alone serves as a mask, so its blended edges are cleared too. This gives the
  // right picture only where no other text inks the same pixels. The font is left at the row size.
  BITMAP* alone = create_bitmap(layout::kScreenWidth, layout::kScreenHeight);
  clear_bitmap(alone);
  draw_item(alone, font,
            {"Press Space", layout::kRowSize, layout::kPromptX, layout::kPromptY, false,
             layout::highscore_amber()});
  for (int y = 0; y < alone->h; ++y)
    for (int x = 0; x < alone->w; ++x)
      if (getpixel(alone, x, y) != 0) putpixel(bmp, x, y, 0);
  destroy_bitmap(alone);
}

// While a name is typed: the rest of the screen is the table as it was
// without the prompt (SPACE would type a blank), the row holds only the new
// score and the name with its cursor, and the title stays whole at place 0.
// Once ENTER ends the name, the prompt is back as it was.
TEST_F(HighScoreScreenTest, ScreenWhileANameIsTyped) {
  struct Case {
    int place;
    int score;
  } cases[] = {{0, 12345678}, {9, 11}, {4, -7}, {8, 123}};
  // The corner left of the title, where the prompt stands.
  ttf_set_font_size(font, 0, layout::kTitleSize);
  // The title is centred, so it starts half its length left of the centre. The length is right
  // only at the title's size, set just before.
  const int corner_right = layout::kScreenCentreX - ttf_text_length(font, "HighScores") / 2;
  const int corner_bottom = layout::row_y(0);
  for (const Case& c : cases) {
    write_falling_file();
    for (int i = 0; i < kHighScoreEntries; ++i) table.entries[i] = before.entries[i];
    table.show(0, 0);
    // A copy is needed because the next `show` draws over `screen`.
    BITMAP* plain = create_bitmap(layout::kScreenWidth, layout::kScreenHeight);
    blit(screen, plain, 0, 0, 0, 0, plain->w, plain->h);
    BITMAP* expected = create_bitmap(layout::kScreenWidth, layout::kScreenHeight);
    blit(plain, expected, 0, 0, 0, 0, plain->w, plain->h);
    erase_prompt(expected, font);
    ttf_set_font_size(font, 0, layout::kRowSize);
    const int amber = layout::highscore_amber();
    int y = layout::row_y(c.place), name_x = layout::kRowNumberX + layout::name_indent(font);
    layout::Box box = layout::entry_row_box(font, c.place);
    // The row's old name and score are blacked out first, or they would show through the new text.
    rectfill(expected, box.x0, box.y0, box.x1, box.y1, 0);
    ttf_textprintf_aa(expected, font, layout::score_x(font, c.score), y, amber, "%d", c.score);
    // The state after two keys: the letters typed so far followed by the cursor, in amber where
    // finished rows are red.
    ttf_textout_aa(expected, font, "Wy_", name_x, y, amber);
    std::string score_text = std::to_string(c.score);
    // Measured before the font goes back to 20, so that the width is that of the row size.
    std::pair<int, int> score_alone = ink_alone(font, score_text.c_str(), amber);
    ttf_set_font_size(font, 0, 20);

    // -1 marks a value the callback never set, so a callback that does not run fails the checks
    // below instead of passing them.
    int differences = -1, title_changes = -1, corner_ink = -1, score_width = -1;
    {
      // The screen has to be looked at while `show` still waits for ENTER, so the callback takes
      // the measurements and the checks come afterwards. It uses `expected` and `plain`, so
      // `typing` goes out of scope before those bitmaps are destroyed.
      PacedTyping typing(
          typed("Wy") + std::vector<Key>{enter_key()}, std::chrono::milliseconds(25), [&](std::size_t i) {
            // At index 1 both letters are in and ENTER is not, which is the state drawn in
            // `expected`.
            if (i != 1) return;
            differences =
                differing_pixels(screen, expected, 0, 0, layout::kScreenWidth, layout::kScreenHeight);
            title_changes =
                differing_pixels(screen, plain, corner_right, 0, layout::kScreenWidth, layout::row_y(0));
            // All pixels of the corner less the black ones, so ink of any colour counts.
            corner_ink =
                corner_right * corner_bottom - count_colour(screen, 0, 0, 0, corner_right, corner_bottom);
            BITMAP* right = create_sub_bitmap(screen, 400, y, layout::kScreenWidth - 400, layout::kRowPitch);
            std::pair<int, int> span = colour_span(right, amber, 0, layout::kRowPitch);
            destroy_bitmap(right);
            score_width = span.second - span.first;
          });
      table.show(c.score, c.place);
      EXPECT_TRUE(typing.all_read());
    }
    EXPECT_EQ(differences, 0) << "place " << c.place;
    EXPECT_EQ(title_changes, 0) << "place " << c.place << ": the title stays whole";
    EXPECT_EQ(corner_ink, 0) << "place " << c.place << ": no prompt while the name is typed";
    EXPECT_EQ(differing_pixels(screen, plain, 0, 0, corner_right, corner_bottom), 0)
        << "place " << c.place << ": the prompt is back after ENTER";
    EXPECT_EQ(score_width, score_alone.second - score_alone.first) << c.score << " is drawn whole";
    destroy_bitmap(expected);
    destroy_bitmap(plain);
    unlink(kTablePath);
  }
}

TEST_F(HighScoreScreenTest, NewScoreIsInsertedNamedAndSaved) {
  struct Case {
    int place;
    int score;
    std::string name;
  } cases[] = {{9, 15, "bob"}, {0, 200, "ann"}, {4, 60, "abcdefghijklmn"}};
  for (const Case& c : cases) {
    write_falling_file();
    feed_keys(name_then_enter(c.name));
    table.show(c.score, c.place);

    HighScoreTable expected;
    expected.entries[0] = before.entries[0];  // from 1 on, i - 1 is never below 0
    // Entries up to the place stay and later ones come from one place higher. For place 4, entries
    // 5 .. 9 are the old 4 .. 8 and the old last entry drops out; entry 4 is then overwritten with
    // the new name and score.
    for (int i = 1; i < kHighScoreEntries; ++i)
      expected.entries[i] = before.entries[i <= c.place ? i : i - 1];
    std::snprintf(expected.entries[c.place].name, kNameBytes, "%s", c.name.c_str());
    expected.entries[c.place].score = c.score;
    expect_same_table(table, expected, "in memory");
    // A fresh table, so that its contents come from the file and not from what `show` left in
    // memory.
    HighScoreTable reloaded;
    EXPECT_EQ(reloaded.load_file(), HS_FILE_OK);
    expect_same_table(reloaded, expected, "in the file");
    expect_font_at_menu_size(font);
    EXPECT_FALSE(keypressed());
  }
  // A good save is followed by a second load. The log holds lines from all three rounds, so the
  // sequence is searched for instead of compared with the whole.
  EXPECT_NE(log_text().find(std::string(kLoadOk) + "HIGHSCORE:DRAW: Saving File: HS_FILE_OK\n" + kLoadOk),
            std::string::npos)
      << log_text();
}

TEST_F(HighScoreScreenTest, FirstEntryCreatesTheFile) {
  EXPECT_EQ(table.place_of(30), 0);
  feed_keys(name_then_enter("zed"));
  table.show(30, 0);
  HighScoreTable reloaded;
  // Filled first so that the blank name and the 0 score checked below must have come from the
  // file.
  fill_falling(reloaded, 1, 1);
  ASSERT_EQ(reloaded.load_file(), HS_FILE_OK);
  EXPECT_EQ(name_of(reloaded.entries[0]), "zed");
  EXPECT_EQ(reloaded.entries[0].score, 30);
  EXPECT_EQ(name_of(reloaded.entries[9]), "              ");
  EXPECT_EQ(reloaded.entries[9].score, 0);
  // `rfind` from position 0 can match only at the start, so this asks whether the log begins with
  // the failed load. A missing file does not stop the entry from being named and saved.
  EXPECT_EQ(log_text().rfind("HIGHSCORE:DRAW: Loading File: HS_FILE_NOT_FOUND\n", 0), 0u) << log_text();
}

// After a save that fails, the older file stays as it was and the screen
// shows the table with the new entry, held only in memory, and says in red
// that it was not saved, clear of the table, the title and the prompt.
class FailedSaveScreenTest : public HighScoreScreenTest {
 protected:
  // The file of 100 .. 10 must be written before the save is made to fail.
  // A read-only Data folder takes the debug log with it, so `expected_code` < 0
  // skips the log check.
  void show_new_entry_and_check(int expected_code) {
    feed_keys(name_then_enter("eve"));
    // 95 belongs between 100 and 90, so it goes in at place 1 and p1 moves down to place 2.
    table.show(95, 1);
    after_the_failed_save(expected_code);
  }
  void after_the_failed_save(int expected_code) {
    if (expected_code >= 0) {
      std::string saving = std::string("HIGHSCORE:DRAW: Saving File: ") +
                           (expected_code == HS_FILE_NOT_FOUND ? "HS_FILE_NOT_FOUND" : "HS_FILE_BAD_FORMAT") +
                           "\n";
      // The whole log is compared, so a second load would show. Loading again would bring back the
      // older file and lose the new entry from the screen.
      EXPECT_EQ(log_text(), kLoadOk + saving) << "no reload after the failed save";
    }
    EXPECT_EQ(dir.read(kTablePath), table_file);
    EXPECT_EQ(name_of(table.entries[1]), "eve");
    EXPECT_EQ(table.entries[1].score, 95);
    EXPECT_EQ(name_of(table.entries[2]), "p1");
    expect_font_at_menu_size(font);

    BITMAP* shown = create_bitmap(layout::kScreenWidth, layout::kScreenHeight);
    ASSERT_NE(shown, nullptr);
    // Kept aside because drawing the reference goes over `screen`.
    blit(screen, shown, 0, 0, 0, 0, layout::kScreenWidth, layout::kScreenHeight);
    {
      TempWorkDir no_file;  // the reference is drawn from memory alone
      HighScoreTable reference;
      reference.text_font = font;
      // In a folder without a table the load fails and leaves the entries in memory, so `show`
      // draws these copies and the result lacks only the notice.
      for (int i = 0; i < kHighScoreEntries; ++i) reference.entries[i] = table.entries[i];
      reference.show(0, 0);
    }
    // `notice` counts the pixels that differ from the reference, and `over_ink` those among them
    // where the reference already has ink, that is where the notice would cover other text.
    int notice = 0, over_ink = 0;
    for (int y = 0; y < layout::kScreenHeight; ++y)
      for (int x = 0; x < layout::kScreenWidth; ++x) {
        if (getpixel(shown, x, y) == getpixel(screen, x, y)) continue;
        ++notice;
        if (getpixel(screen, x, y) != 0) ++over_ink;
      }
    // Above the first row the title and the prompt are amber, so red there can only be the notice.
    EXPECT_GT(count_colour(shown, layout::highscore_red(), 0, 0, layout::kScreenWidth, layout::row_y(0)), 20)
        << "a red notice above the table";
    EXPECT_GT(notice, 100) << "the screen shows the table with the new entry and the notice";
    EXPECT_EQ(over_ink, 0) << "the notice lies on black only";
    destroy_bitmap(shown);
  }
};

TEST_F(FailedSaveScreenTest, WritesFailPartWay) {
  write_falling_file();
  // The log stays below the file size limit; the table of 200 bytes does not.
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  // Only the soft limit is lowered, so the old one can be set again without special rights. The
  // write of 200 bytes then stops after 150.
  small.rlim_cur = 150;
  // By default this signal ends the process when a write passes the limit; ignored, the write
  // returns an error that the save can report.
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  feed_keys(name_then_enter("eve"));
  table.show(95, 1);
  // Lifted before the checks, which may write output of their own.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  after_the_failed_save(HS_FILE_BAD_FORMAT);
}

// A read-only table in a read-only folder: no new file, and no write in place.
TEST_F(FailedSaveScreenTest, ReadOnlyDataFolderAndTable) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: a read-only folder does not stop writes";
  write_falling_file();
  ASSERT_EQ(chmod(kTablePath, 0444), 0);
  // Creating or renaming a file needs write permission on the folder, so this keeps out a new file
  // while the mode of the table itself keeps out a write in place.
  ASSERT_EQ(chmod("Data", 0555), 0);
  show_new_entry_and_check(-1);
  // Files in a folder without write permission cannot be removed, so the modes are put back for
  // the cleanup.
  chmod("Data", 0755);
  chmod(kTablePath, 0644);
}

TEST_F(HighScoreScreenTest, NoCanvasMeansNothingDrawnAndNothingChanged) {
  write_falling_file();
  for (int i = 0; i < kHighScoreEntries; ++i) table.entries[i] = before.entries[i];
  feed_keys(name_then_enter("x"));
  set_color_depth(1);  // no bitmap of this depth can be made
  table.show(50, 0);
  set_color_depth(16);
  expect_same_table(table, before, "unchanged");
  EXPECT_EQ(dir.read(kTablePath), table_file);
  EXPECT_EQ(count_colour(screen, 0, 0, 0, layout::kScreenWidth, layout::kScreenHeight),
            layout::kScreenWidth * layout::kScreenHeight);
  // Both the letter and the ENTER are still queued: without a canvas no name is asked for.
  EXPECT_EQ(drain_keys().size(), 2u);
  expect_font_at_menu_size(font);
  // The load comes before the canvas is made, so it is logged, and nothing is saved after the
  // error.
  EXPECT_EQ(log_text(), std::string(kLoadOk) + "HIGHSCORE:DRAW: Bitmap allocation error!\n");
}

TEST_F(HighScoreScreenTest, ShowHighscoresWaitsForSpaceAndClears) {
  write_falling_file();
  highscore_table.text_font = font;
  // Four keys that must not end the wait, among them ESC, ENTER and one without a character, then
  // SPACE, then one that must be left over.
  feed_keys({{'a', KEY_A}, {27, KEY_ESC}, enter_key(), {0, KEY_UP}, {' ', KEY_SPACE}, {'z', KEY_Z}});
  EXPECT_EQ(show_highscores(), MENU_REDRAW);
  // The global table outlives this test, so it must not keep a pointer to the fixture's font.
  highscore_table.text_font = nullptr;
  std::vector<int> left = drain_keys();
  ASSERT_EQ(left.size(), 1u) << "keys after SPACE stay unread";
  // The low byte of a key value is its character; the scan code is in the bits above.
  EXPECT_EQ(left[0] & 0xff, 'z');
  EXPECT_EQ(count_colour(screen, 0, 0, 0, layout::kScreenWidth, layout::kScreenHeight),
            layout::kScreenWidth * layout::kScreenHeight);
  expect_same_table(highscore_table, before, "loaded");
  EXPECT_EQ(dir.read(kTablePath), table_file);
  expect_font_at_menu_size(font);
}

}  // namespace

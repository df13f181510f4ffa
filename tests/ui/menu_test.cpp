/*
 * Drives the menu class against the real Allegro screen and keyboard buffer, checking both what
 * its methods return and which pixels end up black, blue or drawn. Each fixture test starts from a
 * blue screen, an empty key buffer and reset globals, builds its menus, queues all keys up front
 * and then calls a key handler or a whole run. Actions are plain functions without arguments, so
 * they report through shared globals: a test points `watched` at a menu, and the action records
 * that menu's state in `seen`. Keys must be queued before the call, because a run returns only
 * once a key, an action, a close request or a missing canvas ends it.
 */
#include "ui/menu.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "diag/codes.h"
#include "game/board.h"
#include "platform/window_events.h"
#include "tests/ui/ui_test_support.h"
#include "ttf/ttf.h"

namespace {

// What an action saw of the menu it was called from.
struct Sighting {
  int calls = 0;
  int x = 0;
  int y = 0;
  int label_columns = 0;
  int canvas_w = 0;
  int canvas_h = 0;
};

// The menu that watch_action looks at. A test must set it before the action can run, since
// watch_action dereferences it unchecked; SetUp clears it so that it does not keep pointing into
// an earlier test's fixture.
Menu* watched = nullptr;
Sighting seen;
// What watch_action and take_over_screen return, so that one function can stand for an action with
// any outcome.
int action_result = MENU_OK;

// The canvas can be null here: handle_key runs an action even when the menu was never given a
// canvas. The size is then recorded as 0 by 0.
int watch_action() {
  ++seen.calls;
  seen.x = watched->x;
  seen.y = watched->y;
  seen.label_columns = watched->label_columns;
  seen.canvas_w = watched->canvas ? watched->canvas->w : 0;
  seen.canvas_h = watched->canvas ? watched->canvas->h : 0;
  return action_result;
}

// Paints over the whole screen, as a game or a screen of its own would.
int take_over_screen() {
  clear_to_color(screen, makecol(0, 0, 255));
  return action_result;
}

// Gives a row a non-null action, which is what makes set_item treat the row as selectable.
int any_action() { return MENU_OK; }

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font = menu_test_font();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the font
    // without checking it.
    ASSERT_NE(font, nullptr);
    ttf_text_mode(-1);
    // Computed here and not as constants, because makecol packs a colour for the colour depth in
    // force when it is called.
    red = makecol(255, 0, 0);
    green = makecol(100, 255, 100);
    grey = makecol(150, 150, 150);
    blue = makecol(0, 0, 255);
    seen = Sighting();
    action_result = MENU_OK;
    watched = nullptr;
    game_board.speed = kDefaultSpeed;
    game_board.obstacles = 0;
    clear_keybuf();
    // Canvases are black, so a blue background tells a pixel the menu painted from one it left
    // alone.
    clear_to_color(screen, blue);
  }
  void TearDown() override {
    // Several tests call create_canvas themselves and leave the canvas in place; it is released
    // here.
    menu.destroy_canvas();
    sub.destroy_canvas();
    clear_keybuf();
  }

  // A menu of `count` rows named "Row 0"... with actions, rows listed in
  // `disabled` without one.
  void build(Menu& m, int count, std::initializer_list<int> disabled = {}) {
    // The row count has to come before the rows, because set_item sends an index outside the
    // current count to row 0.
    m.text_font = font;
    m.set_colours(red, green, grey);
    m.set_item_count(count);
    for (int i = 0; i < count; ++i) {
      const std::string label = "Row " + std::to_string(i);
      bool off = false;
      for (int d : disabled) off = off || d == i;
      m.set_item(i, label.c_str(), off ? nullptr : any_action, DISABLED, nullptr);
    }
  }

  // The canvas of `m` as the test expects it: rows drawn directly.
  BITMAP* blank_like(const Menu& m) {
    // Takes its size from the canvas of `m`, which must therefore exist. The caller owns the
    // result and destroys it.
    BITMAP* bmp = create_bitmap(m.canvas->w, m.canvas->h);
    // create_bitmap leaves the pixels undefined, and the comparison covers the gaps between the
    // texts too.
    clear_bitmap(bmp);
    return bmp;
  }

  // Borrowed: the font is loaded once for the whole program and shared by the tests, so the
  // fixture does not free it, and a test that changes its size has to set it back.
  TrueTypeFont* font = nullptr;
  Menu menu;
  Menu sub;
  int red = 0, green = 0, grey = 0, blue = 0;
};

// ---- Display text -----------------------------------------------------------

TEST(ComposeMenuText, PlaceholdersShowTheBoardAndCutTheRest) {
  // Has to be longer than kMenuTextMax, so that the last two cases are really cut. In the second
  // of them the placeholder lies beyond the limit and its value must not appear.
  const std::string long_run(300, 'x');
  const std::string long_with_speed = long_run + "#1";
  struct Case {
    const char* label;
    int speed;
    int obstacles;
    std::string expected;
  } cases[] = {
      {"Game Speed : #1", 7, 0, "Game Speed : 7"},
      {"Game Speed : #1", 20, 0, "Game Speed : 20"},
      {"Obstacles : #2", 10, 0, "Obstacles : No"},
      {"Obstacles : #2", 10, 5, "Obstacles : Yes"},
      {"Speed#1 and more", 3, 0, "Speed3"},
      {"Other #3 text", 3, 1, "Other "},
      {"Trailing #", 3, 1, "Trailing "},
      {"First #x then #1", 3, 1, "First "},
      {"#2", 3, 0, "No"},
      {"No placeholder", 3, 0, "No placeholder"},
      {"100% sure", 3, 0, "100% sure"},
      {"", 3, 0, ""},
      {nullptr, 3, 0, ""},
      {long_run.c_str(), 3, 0, std::string(kMenuTextMax, 'x')},
      {long_with_speed.c_str(), 3, 0, std::string(kMenuTextMax, 'x')},
  };
  // The first '#' ends the copied text, whatever follows it. "Speed#1 and more" at speed 3 gives
  // "Speed3", while "First #x then #1" gives "First " because #x has no value and the later #1 is
  // not reached.
  for (const Case& c : cases) {
    char out[kMenuTextMax + 1];
    // Filling the buffer first means the terminator must come from compose_menu_text itself and
    // not from memory that happened to be zero.
    std::memset(out, '?', sizeof out);
    compose_menu_text(c.label, c.speed, c.obstacles, out);
    EXPECT_EQ(std::string(out), c.expected) << (c.label ? c.label : "(null)");
  }
}

// ---- Setting items ----------------------------------------------------------

TEST_F(MenuTest, ItemsTakeStateFromActionOrSubmenuAndOwnTheirLabel) {
  menu.set_item_count(4);
  char label[] = "Original";
  menu.set_item(0, label, any_action, ENABLED, nullptr);
  menu.set_item(1, "Sub", nullptr, DISABLED, &sub);
  menu.set_item(2, "Nothing", nullptr, 99, nullptr);
  // Overwrites the caller's array after set_item, which shows that the row holds a copy and not
  // the pointer.
  std::strcpy(label, "Changed!");
  EXPECT_STREQ(menu.items[0].label.get(), "Original");
  EXPECT_EQ(menu.items[0].state, ENABLED);
  EXPECT_EQ(menu.items[0].marker, ENABLED);
  EXPECT_EQ(menu.items[1].state, ENABLED);
  EXPECT_EQ(menu.items[1].submenu, &sub);
  EXPECT_EQ(menu.items[2].state, DISABLED);
  EXPECT_EQ(menu.items[2].marker, DISABLED);  // an unknown marker
  EXPECT_EQ(menu.items[3].state, 0);          // never set
  EXPECT_EQ(menu.items[3].label, nullptr);
  // The longest label here has 8 characters, yet 12 columns are expected as soon as a row carries
  // the ENABLED marker. Menus of plain "Row 0" labels expect 5 in the tests below.
  EXPECT_EQ(menu.label_columns, 12);
}

// With three rows the valid indexes are 0 to 2, so 3 is the first one past the end. The stray item
// has to land in row 0 and leave rows 1 and 2 as they were.
TEST_F(MenuTest, IndexOutsideTheRowsOverwritesTheFirst) {
  for (int index : {-1, 3, 1000}) {
    menu.set_item_count(3);
    menu.set_item(1, "Middle", any_action, DISABLED, nullptr);
    menu.set_item(index, "Stray", nullptr, DISABLED, nullptr);
    EXPECT_STREQ(menu.items[0].label.get(), "Stray") << index;
    EXPECT_STREQ(menu.items[1].label.get(), "Middle") << index;
    EXPECT_EQ(menu.items[2].label, nullptr) << index;
  }
}

TEST_F(MenuTest, CountOfZeroOrLessAndNegativeColoursAreHarmless) {
  menu.set_item_count(2);
  const MenuItem* rows = menu.items.get();
  menu.set_item_count(0);
  menu.set_item_count(-4);
  // Comparing the pointer shows more than the count does: the row array was neither replaced nor
  // reallocated.
  EXPECT_EQ(menu.items.get(), rows);
  EXPECT_EQ(menu.item_count, 2);
  menu.set_colours(-1, 5, -300);
  EXPECT_EQ(menu.colour_selected, 0);
  EXPECT_EQ(menu.colour_enabled, 5);
  EXPECT_EQ(menu.colour_disabled, 0);
}

// ---- Moving the highlight -----------------------------------------------------

TEST_F(MenuTest, StepsWrapAndSkipDisabledRows) {
  struct Case {
    std::initializer_list<int> disabled;
    int from;
    int delta;
    int expected;
  } cases[] = {
      {{}, 4, +1, 0},  // DOWN on the last row
      {{}, 0, -1, 4},  // UP on the first row
      {{}, 2, +1, 3},     {{}, 2, -1, 1},
      {{}, 2, 0, 2},      {{1, 2}, 0, +1, 3},  // two DISABLED rows skipped downwards
      {{1, 2}, 3, -1, 0},                      // and upwards
      {{0}, 4, +1, 1},                         // wrap lands on a DISABLED row and moves on
      {{4}, 0, -1, 3},                         // wrap upwards onto a DISABLED row
      {{}, 1, -3, 4},                          // a long step above the top wraps to the last
      {{}, 1, +9, 0},                          // a long step below the bottom wraps to the first
  };
  for (const Case& c : cases) {
    build(menu, 5, c.disabled);
    menu.selected = c.from;
    // A step that leaves the rows goes to the far end and is not taken modulo the count: from row
    // 1 by -3 the sum is -2 and the result is row 4, where modulo five would give 3.
    menu.move_selection(c.delta);
    EXPECT_EQ(menu.selected, c.expected) << "from " << c.from << " by " << c.delta;
  }
}

// A row that was never set behaves differently from a DISABLED one: it is not skipped, the whole
// step is dropped. From row 0 upwards the wrap meets the empty row 2 and the highlight stays on 0,
// although row 1 further up could be selected.
TEST_F(MenuTest, RowsWithoutLabelAreNotLandedOn) {
  menu.set_item_count(3);
  menu.set_item(0, "A", any_action, DISABLED, nullptr);
  menu.set_item(1, "B", any_action, DISABLED, nullptr);
  menu.selected = 0;
  menu.move_selection(-1);  // the last row was never set
  EXPECT_EQ(menu.selected, 0);
  menu.selected = 1;
  menu.move_selection(+1);
  EXPECT_EQ(menu.selected, 1);
}

// Skipping DISABLED rows finds no place to stop here, so the search must give up by itself. If it
// did not, this test would hang instead of failing.
TEST_F(MenuTest, StepInMenuOfOnlyDisabledRowsEndsAndKeepsHighlight) {
  for (int delta : {+1, -1, +3}) {
    build(menu, 4, {0, 1, 2, 3});
    menu.selected = 2;
    menu.move_selection(delta);
    EXPECT_EQ(menu.selected, 2) << delta;
  }
}

TEST_F(MenuTest, StepRedrawsWithTheNewHighlight) {
  build(menu, 3);
  ASSERT_TRUE(menu.create_canvas());
  menu.x = 10;
  menu.y = 10;
  menu.move_selection(+1);
  // One row takes the font height plus 3 pixels. The first 26 pixels of a row hold only the star,
  // as labels start at 26, so that strip is black on each row but the highlighted one.
  const int pitch = ttf_get_font_height(font) + 3;
  EXPECT_TRUE(block_is(screen, 10, 10, 26, pitch, 0));
  EXPECT_FALSE(block_is(screen, 10, 10 + pitch, 26, pitch, 0));  // the star
}

// ---- Keys -------------------------------------------------------------------

TEST_F(MenuTest, KeysOfTheTopLevelMenu) {
  build(menu, 3);
  struct Case {
    int scancode;
    int expected;
    int selected_after;
  } cases[] = {
      {KEY_ESC, MENU_QUIT, 1}, {KEY_LEFT, MENU_OK, 1}, {KEY_UP, MENU_OK, 0},
      {KEY_DOWN, MENU_OK, 2},  {KEY_A, MENU_OK, 1},    {KEY_SPACE, MENU_OK, 1},
  };
  for (const Case& c : cases) {
    // Put back for each case, as the arrow keys move it: UP must end on 0 and DOWN on 2.
    menu.selected = 1;
    queue_keys({c.scancode});
    EXPECT_EQ(menu.handle_key(), c.expected) << c.scancode;
    EXPECT_EQ(menu.selected, c.selected_after) << c.scancode;
    EXPECT_FALSE(keypressed()) << c.scancode;
  }
  EXPECT_EQ(menu.handle_key(), MENU_OK);  // no key at all
}

TEST_F(MenuTest, EscAndLeftCloseASubmenu) {
  // The same keys mean something else at the top level, where ESC gives MENU_QUIT and LEFT does
  // nothing.
  build(menu, 3);
  for (int scancode : {KEY_ESC, KEY_LEFT}) {
    queue_keys({scancode});
    EXPECT_EQ(menu.handle_submenu_key(), MENU_REDRAW) << scancode;
  }
}

TEST_F(MenuTest, ArrowsEmptyTheKeyBufferOtherKeysLeaveIt) {
  build(menu, 3);
  for (int scancode : {KEY_UP, KEY_DOWN, KEY_RIGHT}) {
    // The ESC behind the tested key is the probe: it is gone afterwards if handling the key
    // emptied the buffer, and still waiting if it did not.
    queue_keys({scancode, KEY_ESC});
    menu.handle_key();
    EXPECT_FALSE(keypressed()) << scancode;
  }
  for (int scancode : {KEY_LEFT, KEY_A, KEY_TAB}) {
    queue_keys({scancode, KEY_ESC});
    menu.handle_key();
    EXPECT_TRUE(keypressed()) << scancode;
  }
}

TEST_F(MenuTest, EnterReturnsTheActionsResultUnchanged) {
  build(menu, 2);
  watched = &menu;
  menu.set_item(1, "Act", watch_action, DISABLED, &sub);  // the action wins over the submenu
  menu.selected = 1;
  for (int result : {MENU_OK, MENU_QUIT, MENU_REDRAW, 4242}) {
    action_result = result;
    // queue_keys empties the buffer first, so the ESC left over from the previous round is not
    // read as this round's key.
    queue_keys({KEY_ENTER, KEY_ESC});
    EXPECT_EQ(menu.handle_key(), result);
    EXPECT_TRUE(keypressed());  // ENTER leaves the buffer alone
  }
  EXPECT_EQ(seen.calls, 4);
}

// The close button pressed while the action ran: every menu answers MENU_QUIT.
int close_the_window() {
  // This flag is global and SetUp does not reset it, so the test that uses this action has to
  // clear it again.
  window_events.close_requested = true;
  return MENU_REDRAW;
}

TEST_F(MenuTest, AClosedWindowEndsEveryMenuWithoutReadingAKey) {
  build(menu, 2);
  menu.set_item(0, "Close", close_the_window, DISABLED, nullptr);
  queue_keys({KEY_ENTER, KEY_DOWN});
  EXPECT_EQ(menu.handle_key(), MENU_QUIT);  // in place of the action's MENU_REDRAW
  // DOWN is still queued for these two calls, so the close request must be tested before the
  // buffer is read. Otherwise the highlight would move to row 1.
  EXPECT_EQ(menu.handle_key(), MENU_QUIT);
  EXPECT_EQ(menu.handle_submenu_key(), MENU_QUIT);
  EXPECT_TRUE(keypressed()) << "DOWN is left unread";
  EXPECT_EQ(menu.selected, 0);
  menu.run(240, 194);  // returns instead of polling for ever
  EXPECT_EQ(menu.canvas, nullptr);
  // Must be cleared before the fixture is used again, or the menus of later tests would answer
  // MENU_QUIT at once.
  window_events.close_requested = false;
}

TEST_F(MenuTest, EnterOrRightOpensTheSubmenuBesideTheRow) {
  for (int key : {KEY_ENTER, KEY_RIGHT}) {
    build(menu, 3);
    build(sub, 2);
    watched = &sub;
    sub.set_item(0, "Look", watch_action, DISABLED, nullptr);
    menu.set_item(1, "Open", nullptr, ENABLED, &sub);
    menu.x = 100;
    menu.y = 50;
    menu.selected = 1;
    // The first key opens the submenu, ENTER runs its action while it is open, and ESC closes it
    // so that handle_key can return.
    queue_keys({key, KEY_ENTER, KEY_ESC});
    EXPECT_EQ(menu.handle_key(), MENU_OK);
    // To the right of the parent's label area: 100 + 96 + 50 = 246. The parent has 12 label
    // columns because "Open" carries a marker, and the submenu has 5 because its rows do not.
    EXPECT_EQ(seen.x, 100 + 12 * 8 + 50);
    // Level with the highlighted row: row 1 at a pitch of 23 pixels gives 50 + 23 = 73.
    EXPECT_EQ(seen.y, 50 + 1 * (20 + 3));
    EXPECT_EQ(seen.label_columns, 5);
    EXPECT_EQ(sub.canvas, nullptr);
    EXPECT_FALSE(keypressed());
  }
}

TEST_F(MenuTest, SubmenuOfASubmenuUsesTheFixedPitch) {
  Menu third;
  build(sub, 3);
  build(third, 1);
  watched = &third;
  third.set_item(0, "Look", watch_action, DISABLED, nullptr);
  sub.set_item(1, "Deeper", nullptr, ENABLED, &third);
  sub.x = 386;
  sub.y = 240;
  // Set by hand because the marker on "Deeper" would otherwise widen the label area; the expected
  // x below counts on 5 columns.
  sub.label_columns = 5;
  sub.selected = 1;
  queue_keys({KEY_RIGHT, KEY_ENTER, KEY_ESC});
  EXPECT_EQ(sub.handle_submenu_key(), MENU_OK);
  // Works out at 386 + 40 + 24 = 450, with a gap of 24 where a top-level parent uses 50.
  EXPECT_EQ(seen.x, 386 + 5 * 8 + 24);
  // Rows count 12 pixels here, whatever the font, and half the height of the three-row parent is
  // taken off: 240 + 12 - 18 = 234.
  EXPECT_EQ(seen.y, 240 + 12 * 1 - (12 * 3) / 2);
  // TearDown covers only `menu` and `sub`, so a menu declared in a test is given its own call.
  third.destroy_canvas();
}

TEST_F(MenuTest, RightOnARowWithoutSubmenuDoesNothing) {
  build(menu, 2);
  menu.selected = 0;
  queue_keys({KEY_RIGHT});
  EXPECT_EQ(menu.handle_key(), MENU_OK);
  EXPECT_EQ(menu.selected, 0);
}

// ---- Drawing ----------------------------------------------------------------

TEST_F(MenuTest, RowsAreDrawnInTheirStateColours) {
  build(menu, 4, {2});
  menu.set_item(1, "Row 1", any_action, ENABLED, nullptr);
  menu.items[3].state = 0;  // a row in no known state is left out
  menu.x = 50;
  menu.y = 60;
  ASSERT_TRUE(menu.create_canvas());
  for (int mode : {MENU_OK, MENU_EDIT}) {
    menu.draw(mode);
    const int top_colour = mode == MENU_EDIT ? makecol(255, 255, 255) : red;
    // Rows sit 23 pixels apart, 20 for the font and 3 between. The marker belongs at 12 * 8 + 34 =
    // 130, and MENU_EDIT changes only the highlighted row, from red to white.
    BITMAP* expected = blank_like(menu);
    ttf_textout_aa(expected, font, "*", 0, 0, top_colour);
    ttf_textout_aa(expected, font, "Row 0", 26, 0, top_colour);
    ttf_textout_aa(expected, font, "Row 1", 26, 23, green);
    ttf_textout_aa(expected, font, ">", 12 * 8 + 34, 23, green);
    ttf_textout_aa(expected, font, "Row 2", 26, 46, grey);
    EXPECT_TRUE(same_block(screen, 50, 60, expected, expected->w, expected->h)) << mode;
    destroy_bitmap(expected);
  }
}

TEST_F(MenuTest, HighlightedRowIgnoresItsStateAndShowsItsMarker) {
  build(menu, 2, {0});
  // Without action and submenu the row is DISABLED, yet it must be drawn red and not grey while
  // highlighted. Its marker is kept apart from its state, so the ">" still appears.
  menu.set_item(0, "Off", nullptr, ENABLED, nullptr);
  menu.selected = 0;
  ASSERT_TRUE(menu.create_canvas());
  menu.draw(MENU_OK);
  BITMAP* expected = blank_like(menu);
  ttf_textout_aa(expected, font, "*", 0, 0, red);
  ttf_textout_aa(expected, font, "Off", 26, 0, red);
  ttf_textout_aa(expected, font, ">", 130, 0, red);
  ttf_textout_aa(expected, font, "Row 1", 26, 23, green);
  EXPECT_TRUE(same_block(screen, 0, 0, expected, expected->w, expected->h));
  destroy_bitmap(expected);
}

TEST_F(MenuTest, PercentInALabelIsDrawnLiterally) {
  menu.text_font = font;
  menu.set_colours(red, green, grey);
  menu.set_item_count(1);
  // The label would pull in missing arguments if it were ever passed on as a format string.
  menu.set_item(0, "100% %d %s", any_action, DISABLED, nullptr);
  ASSERT_TRUE(menu.create_canvas());
  menu.draw(MENU_OK);
  BITMAP* expected = blank_like(menu);
  ttf_textout_aa(expected, font, "*", 0, 0, red);
  ttf_textout_aa(expected, font, "100% %d %s", 26, 0, red);
  EXPECT_TRUE(same_block(screen, 0, 0, expected, expected->w, expected->h));
  destroy_bitmap(expected);
}

TEST_F(MenuTest, CleanModeLeavesABlackRectangleOfTheCanvasSize) {
  build(menu, 3);
  menu.x = 100;
  menu.y = 80;
  ASSERT_TRUE(menu.create_canvas());
  menu.draw(MENU_OK);
  menu.draw(MENU_CLEAN);
  const int w = menu.canvas->w;
  const int h = menu.canvas->h;
  // Three rows of five columns make a canvas of 186 by 92, so black must fill x 100 to 285 and y
  // 80 to 171. The one-pixel strips checked next lie directly outside on each side.
  EXPECT_TRUE(block_is(screen, 100, 80, w, h, 0));
  EXPECT_TRUE(block_is(screen, 99, 80, 1, h, blue));
  EXPECT_TRUE(block_is(screen, 100 + w, 80, 1, h, blue));
  EXPECT_TRUE(block_is(screen, 100, 79, w, 1, blue));
  EXPECT_TRUE(block_is(screen, 100, 80 + h, w, 1, blue));
}

TEST_F(MenuTest, CanvasSizeFollowsTheFontAndRows) {
  struct Case {
    int size;
    int rows;
    int columns;
    int w;
    int h;
  } cases[] = {{20, 5, 12, 326, 138}, {20, 2, 5, 186, 69}, {10, 2, 5, 106, 39}, {30, 1, 12, 476, 66}};
  for (const Case& c : cases) {
    build(menu, c.rows);
    menu.label_columns = c.columns;
    ttf_set_font_size(font, 0, c.size);
    ASSERT_TRUE(menu.create_canvas());
    EXPECT_EQ(menu.canvas->w, c.w) << c.size;
    EXPECT_EQ(menu.canvas->h, c.h) << c.size;
  }
  // The font object is shared by the whole test program, and other tests compute positions from a
  // size of 20.
  ttf_set_font_size(font, 0, 20);
}

TEST_F(MenuTest, DrawWithoutCanvasTouchesNothing) {
  build(menu, 2);
  menu.draw(MENU_OK);
  menu.draw(MENU_CLEAN);
  EXPECT_TRUE(block_is(screen, 0, 0, 640, 480, blue));
}

// ---- Runs -------------------------------------------------------------------

TEST_F(MenuTest, RunPlacesTheMenuAndCentresZeroOrLess) {
  struct Case {
    int x;
    int y;
    int expected_x;
    int expected_y;
  } cases[] = {{0, 0, 320, 240}, {-5, -1, 320, 240}, {10, 0, 10, 240}, {0, 20, 320, 20}, {10, 20, 10, 20}};
  // Each coordinate is judged by itself, so {10, 0} keeps its x and centres only y. Centring puts
  // the top-left corner of the canvas at the middle of the 640 by 480 screen, not the middle of
  // the canvas.
  for (const Case& c : cases) {
    build(menu, 2);
    clear_to_color(screen, blue);
    queue_keys({KEY_ESC});
    menu.run(c.x, c.y);
    EXPECT_EQ(menu.x, c.expected_x);
    EXPECT_EQ(menu.y, c.expected_y);
    EXPECT_EQ(menu.canvas, nullptr);
    // The canvas's black bottom-left corner marks where it was drawn.
    EXPECT_EQ(getpixel(screen, c.expected_x, c.expected_y + 68), 0);
    EXPECT_EQ(getpixel(screen, c.expected_x - 1, c.expected_y + 68), blue);
    EXPECT_EQ(getpixel(screen, c.expected_x, c.expected_y + 69), blue);
  }
}

TEST_F(MenuTest, RunRedrawsOnlyWhenAnActionAsksForIt) {
  for (int result : {MENU_REDRAW, MENU_OK}) {
    build(menu, 2);
    menu.set_item(0, "Screen", take_over_screen, DISABLED, nullptr);
    menu.selected = 0;
    action_result = result;
    queue_keys({KEY_ENTER, KEY_ESC});
    menu.run(100, 100);
    // The action has painted everything blue, so a canvas drawn afterwards leaves no blue in its
    // 186 by 69 area. With MENU_OK the blue must remain, which also shows that the final ESC does
    // not make the run paint anything.
    const bool redrawn = count_colour(screen, 100, 100, 186, 69, blue) == 0;
    EXPECT_EQ(redrawn, result == MENU_REDRAW) << result;
  }
}

TEST_F(MenuTest, LeftInTheTopLevelMenuDoesNotEndTheRun) {
  build(menu, 2);
  queue_keys({KEY_LEFT, KEY_ESC});
  menu.run(10, 10);
  EXPECT_FALSE(keypressed());  // the run went on to read the ESC
}

TEST_F(MenuTest, SubmenuStaysOpenAfterActionsAndBlanksItselfWhenClosed) {
  build(sub, 2);
  watched = &sub;
  sub.set_item(0, "Look", watch_action, DISABLED, nullptr);
  // Two ENTERs and two recorded calls show that MENU_OK from an action keeps the submenu open;
  // only the ESC closes it.
  queue_keys({KEY_ENTER, KEY_ENTER, KEY_ESC});
  sub.run_submenu(0, 0);
  EXPECT_EQ(seen.calls, 2);
  EXPECT_EQ(seen.x, 320);
  EXPECT_EQ(seen.y, 240);
  EXPECT_EQ(seen.canvas_w, 186);
  EXPECT_EQ(seen.canvas_h, 69);
  EXPECT_EQ(sub.canvas, nullptr);
  EXPECT_TRUE(block_is(screen, 320, 240, 186, 69, 0));
  // The canvas spans x 320 to 505, so 506 is the first column that must have stayed blue.
  EXPECT_TRUE(block_is(screen, 506, 240, 1, 69, blue));
}

TEST_F(MenuTest, QuitFromAnActionClosesTheSubmenu) {
  build(sub, 1);
  watched = &sub;
  sub.set_item(0, "Quit", watch_action, DISABLED, nullptr);
  action_result = MENU_QUIT;
  queue_keys({KEY_ENTER, KEY_A});
  sub.run_submenu(30, 30);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_TRUE(keypressed());  // closed without reading further
}

TEST_F(MenuTest, HighlightSurvivesBetweenRuns) {
  build(sub, 3);
  sub.selected = 2;
  queue_keys({KEY_ESC});
  sub.run_submenu(10, 10);
  EXPECT_EQ(sub.selected, 2);
}

TEST_F(MenuTest, WithoutCanvasRunsEndAtOnceWithoutReadingKeys) {
  build(menu, 2);
  build(sub, 2);
  // Without a font no canvas can be created, and the run has to end before it reads the queued
  // DOWN.
  menu.text_font = nullptr;
  sub.text_font = nullptr;
  queue_keys({KEY_DOWN});
  menu.run(10, 10);
  sub.run_submenu(10, 10);
  EXPECT_TRUE(keypressed());
  EXPECT_EQ(menu.selected, 0);
  EXPECT_TRUE(block_is(screen, 0, 0, 640, 480, blue));
}

TEST_F(MenuTest, ClosingASubmenuLeavesTheParentRunning) {
  for (int close : {KEY_ESC, KEY_LEFT}) {
    build(menu, 2);
    build(sub, 2);
    menu.set_item(0, "Open", nullptr, ENABLED, &sub);
    menu.selected = 0;
    queue_keys({KEY_ENTER, close});
    // The submenu's own handler answers these keys with MENU_REDRAW, but the parent must report
    // MENU_OK, so closing a submenu does not end its parent.
    EXPECT_EQ(menu.handle_key(), MENU_OK) << close;
    EXPECT_EQ(sub.canvas, nullptr);
  }
}

TEST_F(MenuTest, WholeRunThroughASubmenuAndBack) {
  build(menu, 2);
  build(sub, 2);
  watched = &sub;
  sub.set_item(1, "Look", watch_action, DISABLED, nullptr);
  menu.set_item(1, "Open", nullptr, ENABLED, &sub);
  menu.selected = 1;
  sub.selected = 1;
  // Only the keys for the submenu are queued. An ESC placed behind them would be thrown away when
  // the parent clears the buffer after RIGHT, and the run would then wait for ever.
  queue_keys({KEY_RIGHT, KEY_ENTER, KEY_LEFT});
  {
    // The parent empties the buffer after the submenu; the player's next ESC ends it.
    RepeatingKey esc(KEY_ESC);
    menu.run(40, 40);
  }
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(menu.canvas, nullptr);
  EXPECT_EQ(sub.canvas, nullptr);
  EXPECT_TRUE(block_is(screen, sub.x, sub.y, 186, 69, 0));
}

}  // namespace

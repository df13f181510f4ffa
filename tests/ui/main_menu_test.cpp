#include "ui/main_menu.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>

#include "app/program_flow.h"
#include "diag/codes.h"
#include "diag/debug_log.h"
#include "game/board.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_test_support.h"
#include "ttf/ttf.h"

namespace {

int stand_in_game() { return MENU_REDRAW; }
int stand_in_highscores() { return MENU_REDRAW; }

constexpr int kPitch = 23;  // row pitch with the font at 20

// The program's bindings, with stand-ins for its two big screens.
MenuBindings bindings_with(MenuAction game, MenuAction highscores) {
  MenuBindings bindings = program_menu_bindings();
  bindings.new_game = game;
  bindings.highscores = highscores;
  return bindings;
}

// The program's two menus set up as the game sets them up, over a blue
// screen so that what the menus leave black shows.
class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font = menu_test_font();
    ASSERT_NE(font, nullptr);
    ttf_text_mode(-1);
    main_menu.text_font = font;
    options_menu.text_font = font;
    setup_menus(bindings_with(stand_in_game, stand_in_highscores));
    main_menu.selected = 0;
    options_menu.selected = 0;
    game_board.speed = kDefaultSpeed;
    game_board.obstacles = 0;
    red = makecol(255, 0, 0);
    green = makecol(100, 255, 100);
    grey = makecol(150, 150, 150);
    white = makecol(255, 255, 255);
    blue = makecol(0, 0, 255);
    clear_keybuf();
    clear_to_color(screen, blue);
  }
  void TearDown() override {
    main_menu.destroy_canvas();
    options_menu.destroy_canvas();
    clear_keybuf();
  }

  // The options menu drawn as it looks when open as a submenu.
  void open_options_canvas() {
    // These are the values the options menu gets when opened from a main menu at (240, 194): 240 +
    // 12 * 8 + 50 = 386 across, and 194 + 2 * 23 = 240 down for the row at index 2.
    options_menu.label_columns = 5;
    options_menu.x = 386;
    options_menu.y = 240;
    ASSERT_TRUE(options_menu.create_canvas());
    // The width is read back because the canvas may be wider than 186 when a row's text needs it.
    options_w = options_menu.canvas->w;
  }

  // The options canvas as the test expects it, each row's text given whole.
  BITMAP* expected_options(const char* speed_row, int speed_colour, const char* obstacles_row,
                           int obstacles_colour) {
    // The height is three pitches of 23: two rows and one spare. The caller destroys the bitmap.
    BITMAP* bmp = create_bitmap(options_w, 69);
    clear_bitmap(bmp);
    const int star_row = options_menu.selected * kPitch;
    // The star takes the colour of the highlighted row, so it follows whichever colour was passed
    // for that row.
    ttf_textout_aa(bmp, font, "*", 0, star_row, options_menu.selected == 0 ? speed_colour : obstacles_colour);
    ttf_textout_aa(bmp, font, speed_row, 26, 0, speed_colour);
    ttf_textout_aa(bmp, font, obstacles_row, 26, kPitch, obstacles_colour);
    return bmp;
  }

  TrueTypeFont* font = nullptr;
  int options_w = 186;  // the options canvas is at least this wide
  int red = 0, green = 0, grey = 0, white = 0, blue = 0;
};

TEST_F(MainMenuTest, MainMenuLooksAsDesigned) {
  main_menu.x = 240;
  main_menu.y = 194;
  ASSERT_TRUE(main_menu.create_canvas());
  // With the font at 20 the width is (12 + 3) * 20 + 26 = 326 and the height (5 + 1) * 23 = 138.
  ASSERT_EQ(main_menu.canvas->w, 326);
  ASSERT_EQ(main_menu.canvas->h, 138);
  main_menu.draw(MENU_OK);

  BITMAP* expected = create_bitmap(326, 138);
  clear_bitmap(expected);
  ttf_textout_aa(expected, font, "*", 0, 0, red);
  ttf_textout_aa(expected, font, "New Game", 26, 0, red);
  ttf_textout_aa(expected, font, "Highscores", 26, kPitch, green);
  ttf_textout_aa(expected, font, "Options", 26, 2 * kPitch, green);
  ttf_textout_aa(expected, font, ">", 130, 2 * kPitch, green);
  ttf_textout_aa(expected, font, "Credits", 26, 3 * kPitch, green);
  ttf_textout_aa(expected, font, "Exit Game", 26, 4 * kPitch, green);
  EXPECT_TRUE(same_block(screen, 240, 194, expected, 326, 138));
  destroy_bitmap(expected);

  // The comparison above would also hold if the font drew nothing on either side, so these checks
  // look for actual pixels on the screen.
  EXPECT_GT(count_colour(screen, 240 + 26, 194, 120, kPitch, red), 0);             // "New Game"
  EXPECT_FALSE(block_is(screen, 240, 194, 26, kPitch, 0));                         // its star
  EXPECT_GT(count_colour(screen, 240 + 26, 194 + kPitch, 120, kPitch, green), 0);  // "Highscores"
  // Between "Options" and its marker the row is empty; the marker starts at 130.
  EXPECT_TRUE(block_is(screen, 240 + 110, 194 + 2 * kPitch, 20, kPitch, 0));
  EXPECT_FALSE(block_is(screen, 240 + 130, 194 + 2 * kPitch, 20, kPitch, 0));
  // The canvas covers columns 240 to 565 and rows 194 to 331, so column 566 and row 332 are the
  // first ones outside and must still be blue.
  EXPECT_TRUE(block_is(screen, 566, 194, 1, 138, blue));
  EXPECT_TRUE(block_is(screen, 240, 332, 326, 1, blue));
}

TEST_F(MainMenuTest, RowsWithoutTheirScreensAreGreyAndSkipped) {
  setup_menus(bindings_with(nullptr, nullptr));
  EXPECT_EQ(main_menu.items[0].state, DISABLED);
  EXPECT_EQ(main_menu.items[1].state, DISABLED);
  main_menu.selected = 2;
  main_menu.x = 240;
  main_menu.y = 194;
  ASSERT_TRUE(main_menu.create_canvas());
  main_menu.draw(MENU_OK);
  EXPECT_GT(count_colour(screen, 240 + 26, 194, 120, 2 * kPitch, grey), 0);
  EXPECT_EQ(count_colour(screen, 240 + 26, 194, 120, 2 * kPitch, green), 0);

  main_menu.selected = 4;
  main_menu.move_selection(+1);
  EXPECT_EQ(main_menu.selected, 2);
  main_menu.move_selection(-1);
  EXPECT_EQ(main_menu.selected, 4);
}

TEST_F(MainMenuTest, EveryRowOfTheGameIsEnabled) {
  for (int i = 0; i < 5; ++i) EXPECT_EQ(main_menu.items[i].state, ENABLED) << i;
  for (int i = 0; i < 2; ++i) EXPECT_EQ(options_menu.items[i].state, ENABLED) << i;
  EXPECT_EQ(main_menu.items[0].action, stand_in_game);
  EXPECT_EQ(main_menu.items[1].action, stand_in_highscores);
  EXPECT_EQ(main_menu.items[2].submenu, &options_menu);
  // ENABLED serves two fields: in state it makes the row selectable, in marker it asks for the ">"
  // behind the label.
  EXPECT_EQ(main_menu.items[2].marker, ENABLED);
  EXPECT_EQ(main_menu.items[4].action, exit_game);
  EXPECT_EQ(options_menu.items[0].action, edit_speed);
  EXPECT_EQ(options_menu.items[1].action, toggle_obstacles);
}

TEST_F(MainMenuTest, EnterOnOptionsOpensTheOptionsMenuBesideIt) {
  main_menu.x = 240;
  main_menu.y = 194;
  main_menu.selected = 2;
  // ENTER opens the submenu and ESC is read by the submenu's own loop, so the main menu's
  // handle_key returns only after both.
  queue_keys({KEY_ENTER, KEY_ESC});
  EXPECT_EQ(main_menu.handle_key(), MENU_OK);
  EXPECT_EQ(options_menu.x, 386);
  EXPECT_EQ(options_menu.y, 240);
  // Closed again: its rectangle, 69 high and at least 186 wide, is left black.
  ASSERT_TRUE(options_menu.create_canvas());
  // Closing destroyed the canvas, so it is created again just to learn how wide the blanked
  // rectangle must be.
  const int width = options_menu.canvas->w;
  options_menu.destroy_canvas();
  EXPECT_GE(width, 186);
  EXPECT_TRUE(block_is(screen, 386, 240, width, 69, 0));
  EXPECT_TRUE(block_is(screen, 386 + width, 240, 1, 69, blue));
  EXPECT_TRUE(block_is(screen, 386, 309, width, 1, blue));
}

TEST_F(MainMenuTest, PlaceholdersShowSpeedAndObstacles) {
  struct Case {
    int speed;
    int obstacles;
    const char* speed_row;
    const char* obstacles_row;
  } cases[] = {{7, 0, "Game Speed : 7", "Obstacles : No"},
               {20, 1, "Game Speed : 20", "Obstacles : Yes"},
               {1, 0, "Game Speed : 1", "Obstacles : No"}};
  // One canvas serves all the cases. Going from "20" to "1" therefore also shows that a draw
  // leaves nothing of the longer text before it.
  open_options_canvas();
  for (const Case& c : cases) {
    game_board.speed = c.speed;
    game_board.obstacles = c.obstacles;
    options_menu.draw(MENU_OK);
    BITMAP* expected = expected_options(c.speed_row, red, c.obstacles_row, green);
    EXPECT_TRUE(same_block(screen, 386, 240, expected, options_w, 69)) << c.speed_row;
    destroy_bitmap(expected);
  }
}

// The options menu's column rule gives 186 pixels, too narrow for a
// two-digit speed in the game's font: the canvas grows so no row is cut.
TEST_F(MainMenuTest, TwoDigitSpeedIsShownWhole) {
  // The speed is set before the canvas is created, so that the canvas under test is one made for
  // this text.
  game_board.speed = 20;
  game_board.obstacles = 1;
  options_menu.selected = 0;
  open_options_canvas();
  const int row_right = 386 + 26 + ttf_text_length(font, "Game Speed : 20");
  // This guards the test itself: with a font narrow enough for the row to fit in 186 pixels, the
  // checks below would pass without the canvas having grown.
  EXPECT_GT(row_right, 386 + 186) << "the column rule alone would cut the row";
  EXPECT_GE(386 + options_w, row_right);
  options_menu.draw(MENU_OK);
  BITMAP* expected = expected_options("Game Speed : 20", red, "Obstacles : Yes", green);
  EXPECT_TRUE(same_block(screen, 386, 240, expected, options_w, 69));
  destroy_bitmap(expected);
}

TEST_F(MainMenuTest, UpRaisesTheSpeedToTwentyRedrawingEachStep) {
  open_options_canvas();
  for (int press = 1; press <= 11; ++press) {
    // The edited key is passed as an argument. The queued ones stand for keys still waiting in the
    // buffer, which an arrow must throw away.
    queue_keys({KEY_UP, KEY_A});
    EXPECT_EQ(edit_option_key(KEY_UP, change_game_speed), kEditGoesOn);
    EXPECT_FALSE(keypressed());
    // The speed starts at 10, so press 1 gives 11, press 10 gives 20, and press 11 stays at the
    // upper limit of 20.
    const int shown = press < 10 ? 10 + press : 20;
    EXPECT_EQ(game_board.speed, shown);
    const std::string row = "Game Speed : " + std::to_string(shown);
    // The row being edited is white instead of the usual red, and the key call itself has put it
    // on the screen.
    BITMAP* expected = expected_options(row.c_str(), white, "Obstacles : No", green);
    EXPECT_TRUE(same_block(screen, 386, 240, expected, options_w, 69)) << row;
    destroy_bitmap(expected);
  }
}

TEST_F(MainMenuTest, DownStopsAtOne) {
  open_options_canvas();
  game_board.speed = 2;
  edit_option_key(KEY_DOWN, change_game_speed);
  EXPECT_EQ(game_board.speed, 1);
  edit_option_key(KEY_DOWN, change_game_speed);
  EXPECT_EQ(game_board.speed, 1);
}

TEST_F(MainMenuTest, UpAndDownBothFlipObstacles) {
  open_options_canvas();
  // The highlight decides which row is drawn white, so it must be on the obstacles row before
  // editing it.
  options_menu.selected = 1;
  edit_option_key(KEY_UP, flip_obstacles);
  EXPECT_EQ(game_board.obstacles, 1);
  BITMAP* expected = expected_options("Game Speed : 10", green, "Obstacles : Yes", white);
  EXPECT_TRUE(same_block(screen, 386, 240, expected, options_w, 69));
  destroy_bitmap(expected);
  edit_option_key(KEY_DOWN, flip_obstacles);
  EXPECT_EQ(game_board.obstacles, 0);
  // DOWN turns 0 into 1 and UP turns it back to 0, so neither key stands for a fixed value.
  edit_option_key(KEY_DOWN, flip_obstacles);
  edit_option_key(KEY_UP, flip_obstacles);
  EXPECT_EQ(game_board.obstacles, 0);
}

TEST_F(MainMenuTest, EscOrEnterEndTheEditingOtherKeysAreDropped) {
  open_options_canvas();
  for (int key : {KEY_ESC, KEY_ENTER}) {
    // Painting over the menu on each pass makes sure that what is compared was drawn by this key
    // and not by the one before.
    clear_to_color(screen, blue);
    EXPECT_EQ(edit_option_key(key, change_game_speed), MENU_OK) << key;
    BITMAP* expected = expected_options("Game Speed : 10", red, "Obstacles : No", green);
    EXPECT_TRUE(same_block(screen, 386, 240, expected, options_w, 69)) << key;
    destroy_bitmap(expected);
  }
  for (int key : {KEY_LEFT, KEY_RIGHT, KEY_SPACE, KEY_A}) {
    queue_keys({KEY_A});
    EXPECT_EQ(edit_option_key(key, change_game_speed), kEditGoesOn) << key;
    EXPECT_TRUE(keypressed()) << key;  // the buffer is not emptied
    EXPECT_EQ(game_board.speed, 10);
  }
}

TEST_F(MainMenuTest, EditorsReadKeysUntilEscOrEnter) {
  open_options_canvas();
  // The first four keys change nothing and ENTER ends the loop. An empty buffer afterwards shows
  // that they were read one after another.
  queue_keys({KEY_A, KEY_LEFT, KEY_RIGHT, KEY_F1, KEY_ENTER});
  EXPECT_EQ(edit_speed(), MENU_OK);
  EXPECT_FALSE(keypressed());
  EXPECT_EQ(game_board.speed, 10);

  queue_keys({KEY_UP});
  {
    // UP empties the buffer, so an ENTER queued behind it would be lost. The repeating key
    // supplies one afterwards, and the braces end it before the next editor is tried.
    RepeatingKey enter(KEY_ENTER);
    EXPECT_EQ(edit_speed(), MENU_OK);
  }
  EXPECT_EQ(game_board.speed, 11);

  options_menu.selected = 1;
  queue_keys({KEY_DOWN});
  {
    RepeatingKey esc(KEY_ESC);
    EXPECT_EQ(toggle_obstacles(), MENU_OK);
  }
  EXPECT_EQ(game_board.obstacles, 1);
}

int speed_edits = 0;
// Counts how often the editor is entered and leaves the editing to the real one, so the keys act
// as in the game.
int counted_edit_speed() {
  ++speed_edits;
  return edit_speed();
}

// After ESC ends the speed editor the options menu is still open, so the next
// ENTER edits the speed again; had ESC closed the menu, that ENTER would
// open it anew and the next ESC close it.
TEST_F(MainMenuTest, EscInsideAnEditorOnlyEndsTheEditing) {
  options_menu.set_item(0, "Game Speed : #1", counted_edit_speed, DISABLED, nullptr);
  speed_edits = 0;
  main_menu.selected = 2;
  // Open the options, edit the speed, ESC, edit it again, ESC, close the options.
  queue_keys({KEY_ENTER, KEY_ENTER, KEY_ESC, KEY_ENTER, KEY_ESC, KEY_ESC});
  {
    RepeatingKey esc(KEY_ESC);  // and leave the main menu
    main_menu.run(240, 194);
  }
  // If ESC had closed the menu as well, the second ENTER would have gone to reopening it and the
  // count would be 1.
  EXPECT_EQ(speed_edits, 2);
  EXPECT_EQ(main_menu.canvas, nullptr);
  EXPECT_EQ(options_menu.canvas, nullptr);
  EXPECT_EQ(options_menu.x, 386);
  EXPECT_EQ(options_menu.y, 240);
  EXPECT_TRUE(block_is(screen, 386, 240, 186, 69, 0));
  EXPECT_EQ(game_board.speed, 10);
}

// Adds a working directory and an enabled log to the menu fixture. The directory is a member, so
// it exists before SetUp turns logging on and goes only after TearDown has turned it off.
class ExitGameTest : public MainMenuTest {
 protected:
  void SetUp() override {
    MainMenuTest::SetUp();
    debug_log.set_enabled(1);
  }
  void TearDown() override {
    debug_log.set_enabled(0);
    MainMenuTest::TearDown();
  }
  TempWorkDir dir;
};

TEST_F(ExitGameTest, ExitGameLogsAndQuits) {
  main_menu.selected = 4;
  queue_keys({KEY_ENTER});
  main_menu.run(240, 194);
  // The log is compared whole and before exit_game is called directly, so it holds just what the
  // run wrote.
  EXPECT_EQ(dir.read("Data/Debug.txt"), "GAME: Quit!\n");
  EXPECT_EQ(exit_game(), MENU_QUIT);
}

// ESC gives MENU_QUIT from the key handling itself, without going through the action of the Exit
// Game row, and that action is where the line comes from.
TEST_F(ExitGameTest, EscInTheMainMenuQuitsWithoutTheLogLine) {
  queue_keys({KEY_ESC});
  main_menu.run(240, 194);
  EXPECT_EQ(dir.read("Data/Debug.txt"), "");
  EXPECT_EQ(main_menu.canvas, nullptr);
}

}  // namespace

// The program's flow: a new game from the menu to the table.
#include "app/program_flow.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "diag/codes.h"
#include "game/board.h"
#include "game/game_loop.h"
#include "scores/highscore_table.h"
#include "tests/game/game_fixtures.h"
#include "tests/support/temp_dir.h"
#include "ttf/ttf.h"
#include "ui/menu.h"

namespace {

// A table whose every entry beats any score of one step, so that the score
// handed on places nowhere: the hand-off then only logs its line.
void save_full_table() {
  HighScoreTable full;
  for (int i = 0; i < kHighScoreEntries; ++i) {
    std::snprintf(full.entries[i].name, kNameBytes, "player %c", '0' + i);
    full.entries[i].score = 1000 - 100 * i;
  }
  ASSERT_EQ(full.save_file(), HS_FILE_OK);
}

class NewGame : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_keybuf();
    game_board.speed = 10;
    menu_font = load_test_font(20);
    ASSERT_NE(menu_font, nullptr);
    main_menu.text_font = menu_font;
    ttf_text_mode(-1);
    clear_to_color(screen, makecol(64, 64, 64));
  }
  void TearDown() override {
    main_menu.text_font = nullptr;
    ttf_destroy_font(menu_font);
    clear_keybuf();
    pending_ticks = 0;
  }

  TempWorkDir dir;
  TestSprites sprites{game_board};
  TrueTypeFont* menu_font = nullptr;
};

// A whole game on the real timer: ESC in the first tick, one more step, the
// box, SPACE, and the score handed on to the table.
TEST_F(NewGame, EndsOnEscapeAndSpaceAndHandsOnTheScore) {
  save_full_table();
  LogCapture log;
  simulate_keypress(KEY_ESC << 8);
  simulate_keypress(KEY_SPACE << 8);
  simulate_keypress(KEY_A << 8);
  EXPECT_EQ(play_new_game(), MENU_REDRAW);
  const std::string handed = "GAME:HIGHSCORE: Passed to highscores with " + std::to_string(game_board.score) +
                             " points, got 50 place";
  const std::vector<std::string> lines = log.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), handed);
  EXPECT_FALSE(keypressed()) << "the key buffer is emptied after SPACE";
  EXPECT_GT(red_pixels(200, 440, 200, 280), 100) << "the game-over box is on the screen";
  EXPECT_EQ(game_board.head_y, 11) << "ESC still lets the snake make its step";
}

}  // namespace

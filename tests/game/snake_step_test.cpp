// The snake's step and the steering keys.
#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "diag/codes.h"
#include "diag/debug_log.h"
#include "game/board.h"
#include "tests/game/game_fixtures.h"

namespace {

void press(int scan_code) { simulate_keypress(scan_code << 8); }

int next_scan_code() { return keypressed() ? readkey() >> 8 : -1; }

std::vector<BoardCell> cells_of(const GameBoard& board) {
  return std::vector<BoardCell>(board.cells, board.cells + kCellCount);
}

class SnakeStep : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_keybuf();
    board.reset();
  }
  void TearDown() override { clear_keybuf(); }

  // Steps with the given heading; every step must be survived.
  void walk(int heading, int steps) {
    board.direction = heading;
    for (int i = 0; i < steps; ++i) ASSERT_EQ(board.step(), GAME_OK) << "step " << i;
  }

  GameBoard board;
};

// ---- Steering --------------------------------------------------------------

TEST_F(SnakeStep, NoKeyChangesNothing) {
  board.direction = LEFT;
  EXPECT_EQ(board.handle_keys(), GAME_OK);
  EXPECT_EQ(board.direction, LEFT);
  EXPECT_EQ(board.run_state, ENABLED);
}

TEST_F(SnakeStep, ArrowsTurnButNeverStraightBackAndAlwaysEmptyTheBuffer) {
  struct Case {
    int heading, key, expected;
  };
  const Case cases[] = {
      {UP, KEY_DOWN, UP},     {DOWN, KEY_UP, DOWN},    {LEFT, KEY_RIGHT, LEFT}, {RIGHT, KEY_LEFT, RIGHT},
      {UP, KEY_UP, UP},       {UP, KEY_LEFT, LEFT},    {UP, KEY_RIGHT, RIGHT},  {LEFT, KEY_UP, UP},
      {LEFT, KEY_DOWN, DOWN}, {RIGHT, KEY_DOWN, DOWN}, {DOWN, KEY_LEFT, LEFT},  {DOWN, KEY_RIGHT, RIGHT},
  };
  for (const Case& c : cases) {
    board.direction = c.heading;
    press(c.key);
    press(KEY_A);
    press(KEY_ESC);
    EXPECT_EQ(board.handle_keys(), GAME_OK);
    EXPECT_EQ(board.direction, c.expected) << "heading " << c.heading << " key " << c.key;
    EXPECT_FALSE(keypressed()) << "heading " << c.heading << " key " << c.key;
    clear_keybuf();
  }
}

TEST_F(SnakeStep, OnlyTheFirstOfTwoTurnsBetweenStepsCounts) {
  // Heading down, LEFT then UP would be a legal pair of turns; only LEFT may
  // take effect, or the snake could fold back over two quick keys.
  board.direction = DOWN;
  press(KEY_LEFT);
  press(KEY_UP);
  EXPECT_EQ(board.handle_keys(), GAME_OK);
  EXPECT_EQ(board.step(), GAME_OK);
  EXPECT_EQ(board.handle_keys(), GAME_OK);
  EXPECT_EQ(board.direction, LEFT);
  EXPECT_EQ(board.head_x, 15);
  EXPECT_EQ(board.head_y, 12);
}

TEST_F(SnakeStep, EscapeQuitsAndLeavesLaterKeysWaiting) {
  press(KEY_ESC);
  press(KEY_A);
  press(KEY_SPACE);
  EXPECT_EQ(board.handle_keys(), GAME_QUIT);
  EXPECT_EQ(next_scan_code(), KEY_A);
  EXPECT_EQ(next_scan_code(), KEY_SPACE);
}

TEST_F(SnakeStep, AnyOtherKeyIsUsedUpAlone) {
  board.direction = RIGHT;
  press(KEY_A);
  press(KEY_UP);
  EXPECT_EQ(board.handle_keys(), GAME_OK);
  EXPECT_EQ(board.direction, RIGHT);
  EXPECT_EQ(next_scan_code(), KEY_UP);
}

// The pause waits for P on the main thread; a timer plays the player who
// comes back, and notes what the run state was while the pause was up.
GameBoard* paused_board = nullptr;
std::atomic<bool> saw_pause{false};
std::atomic<bool> resumed{false};
std::atomic<int> waited_ticks{0};

void resume_when_paused() {
  if (resumed) return;
  bool paused = paused_board->run_state == DISABLED;
  // A pause that never disables the run state still gets its P after half a
  // second, so the test fails rather than hangs.
  if (!paused && ++waited_ticks < 100) return;
  saw_pause = paused;
  resumed = true;
  press(KEY_ESC);  // ignored by the pause
  press(KEY_P);
}

TEST_F(SnakeStep, PauseDisablesTheRunStateUntilPAgainAndKeepsTheHeading) {
  paused_board = &board;
  saw_pause = false;
  resumed = false;
  waited_ticks = 0;
  board.direction = LEFT;
  press(KEY_P);
  press(KEY_P);  // typed before the pause: emptied with the buffer
  press(KEY_DOWN);
  ASSERT_EQ(install_int(resume_when_paused, 5), 0);
  EXPECT_EQ(board.handle_keys(), GAME_OK);
  remove_int(resume_when_paused);
  EXPECT_TRUE(saw_pause);
  EXPECT_EQ(board.run_state, ENABLED);
  EXPECT_EQ(board.direction, LEFT);
  EXPECT_FALSE(keypressed());
}

// ---- Moving and growing ----------------------------------------------------

TEST_F(SnakeStep, NewSnakeGrowsOneCellPerStepToTenAndThenKeepsTen) {
  remove_bottle(board);
  ASSERT_EQ(snake_cells(board), 1);
  for (int step = 1; step <= 9; ++step) {
    ASSERT_EQ(board.step(), GAME_OK);
    EXPECT_EQ(snake_cells(board), step + 1) << "after step " << step;
  }
  walk(RIGHT, 6);
  EXPECT_EQ(snake_cells(board), 10);
  std::multiset<int> lives;
  for (const BoardCell& c : board.cells) {
    if (c.kind == SNAKE || c.kind == SNAKEHEAD) lives.insert(c.life);
  }
  EXPECT_EQ(lives, (std::multiset<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(board.cell(board.head_x, board.head_y).kind, SNAKEHEAD);
  EXPECT_EQ(board.cell(board.head_x, board.head_y).life, 10);
}

TEST_F(SnakeStep, BottleAddsFiveToTheLengthAndTheSpeedToTheScore) {
  const int length = 10;
  start_alone(board, 2, 12, RIGHT, length);
  board.speed = 7;
  board.score = 30;
  walk(RIGHT, length - 1);
  ASSERT_EQ(snake_cells(board), length);
  board.cell(board.head_x + 1, 12).kind = BONUS;

  ASSERT_EQ(board.step(), GAME_OK);
  EXPECT_EQ(board.snake_length, length + 5);
  EXPECT_EQ(board.score, 37);
  EXPECT_EQ(board.cell(board.head_x, board.head_y).life, length + 5);
  // The new bottle must not lie in the snake's way for the rest of the test.
  ASSERT_TRUE(remove_bottle(board)) << "eating places a new bottle";
  EXPECT_EQ(snake_cells(board), length);

  for (int step = 1; step <= length - 1; ++step) {
    ASSERT_EQ(board.step(), GAME_OK);
    EXPECT_EQ(snake_cells(board), length) << step << " steps after the bottle";
  }
  for (int step = 1; step <= 5; ++step) {
    ASSERT_EQ(board.step(), GAME_OK);
    EXPECT_EQ(snake_cells(board), length + step);
  }
  walk(RIGHT, 2);
  EXPECT_EQ(snake_cells(board), length + 5);
}

// A snake of four that curls round into its own tail: the tail would have
// left the cell in this very step, but the move is tested first.
TEST_F(SnakeStep, RunningIntoTheTailKillsAndChangesNothingElse) {
  start_alone(board, 5, 5, RIGHT, 4);
  board.score = 50;
  walk(RIGHT, 1);
  walk(DOWN, 1);
  walk(LEFT, 1);
  ASSERT_EQ(board.cell(5, 5).kind, SNAKE);
  ASSERT_EQ(board.cell(5, 5).life, 1);
  board.direction = UP;
  std::vector<BoardCell> before = cells_of(board);
  LogCapture log;

  EXPECT_EQ(board.step(), GAME_QUIT);
  EXPECT_EQ(board.head_x, 5);
  EXPECT_EQ(board.head_y, 5);
  EXPECT_EQ(board.score, 50);
  EXPECT_EQ(board.snake_length, 4);
  before[5 * kBoardRows + 6].kind = SNAKE;  // the old head turns to body before the move
  for (int i = 0; i < kCellCount; ++i) {
    EXPECT_EQ(std::memcmp(&board.cells[i], &before[i], sizeof(BoardCell)), 0) << "cell " << i;
  }
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"GAME:PLANSZA: SnakeVector: UP",
                                      "GAME:PLANSZA: SnakeHead is at:  SNAKE", "GAME:PLANSZA: Snake dies!"}));
}

TEST_F(SnakeStep, EverythingButAnEmptyCellOrTheBottleKills) {
  for (int kind : {WALL, SNAKE, TREE_HEAD, TREE_BODY, BENCH_HEAD, BENCH_BODY}) {
    start_alone(board, 10, 10, RIGHT, 10);
    board.cell(11, 10).kind = kind;
    EXPECT_EQ(board.step(), GAME_QUIT) << "kind " << kind;
    EXPECT_EQ(board.cell(11, 10).kind, kind);
    EXPECT_EQ(board.head_x, 11);
  }
}

// A board stepped once more after a death at the wall: the head already
// stands on the wall, and the next cell lies outside the grid. Nothing
// outside is read or written; the step is another death.
TEST_F(SnakeStep, AStepOutOfTheGridIsADeathThatLeavesTheHeadWhereItWas) {
  struct Case {
    int x, y, heading;
  } cases[] = {{0, 5, LEFT}, {31, 5, RIGHT}, {5, 0, UP}, {5, 23, DOWN}, {31, 23, DOWN}, {0, 0, UP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " heading " << c.heading);
    board.reset();
    board.head_x = c.x;
    board.head_y = c.y;
    board.direction = c.heading;
    board.score = 20;
    LogCapture log;
    EXPECT_EQ(board.step(), GAME_QUIT);
    EXPECT_EQ(board.head_x, c.x);
    EXPECT_EQ(board.head_y, c.y);
    EXPECT_EQ(board.score, 20);
    std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "GAME:PLANSZA: SnakeHead is at:  WALL");
    EXPECT_EQ(lines[2], "GAME:PLANSZA: Snake dies!");
  }
}

// The cell that the bottle's draws land on first among the empty ones, as a
// column and then a row each time.
std::pair<int, int> next_free_draw(const std::vector<BoardCell>& cells) {
  for (;;) {
    int x = std::rand() % kBoardColumns;
    int y = std::rand() % kBoardRows;
    if (cells[static_cast<size_t>(x * kBoardRows + y)].kind == NONE) return {x, y};
  }
}

// Eating a bottle draws the new head cell's frame first and then the new
// bottle's cell, so a seed decides both. Many seeds, many layouts.
TEST_F(SnakeStep, EatingDrawsTheHeadFrameBeforeTheNewBottle) {
  std::set<std::pair<int, int>> bottles;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    start_alone(board, 10, 10, RIGHT, 10);
    board.cell(11, 10).kind = BONUS;
    // The board as the draws see it: the head moved on, its old cell body.
    std::vector<BoardCell> after = cells_of(board);
    after[10 * kBoardRows + 10].kind = SNAKE;
    after[11 * kBoardRows + 10].kind = SNAKEHEAD;
    std::srand(seed);
    const int frame = std::rand() % kSnakeFrames;
    const std::pair<int, int> bottle = next_free_draw(after);

    std::srand(seed);
    ASSERT_EQ(board.step(), GAME_OK);
    EXPECT_EQ(board.cell(11, 10).frame, frame);
    ASSERT_EQ(board.cell(bottle.first, bottle.second).kind, BONUS);
    bottles.insert(bottle);
  }
  EXPECT_GT(bottles.size(), 150u);
}

TEST_F(SnakeStep, EveryBodyCellShowsTheNextFrameEachStep) {
  remove_bottle(board);
  bool wrapped = false;
  for (int step = 0; step < 14; ++step) {
    std::vector<BoardCell> before = cells_of(board);
    board.direction = step < 9 ? UP : RIGHT;
    ASSERT_EQ(board.step(), GAME_OK);
    for (int i = 0; i < kCellCount; ++i) {
      const BoardCell& now = board.cells[i];
      const BoardCell& was = before[i];
      ASSERT_GE(now.frame, 0);
      ASSERT_LT(now.frame, kSnakeFrames);
      if (now.kind != SNAKE) continue;
      EXPECT_EQ(now.frame, (was.frame + 1) % kSnakeFrames) << "cell " << i << " step " << step;
      wrapped = wrapped || (was.frame == 4 && now.frame == 0);
    }
  }
  EXPECT_TRUE(wrapped);
}

// ---- Log lines ---------------------------------------------------------------

TEST_F(SnakeStep, LogsTheMoveTheCellTheOutcomeAndTheMap) {
  struct Case {
    bool bottle_ahead;
    const char* kind_line;
    const char* outcome;
  };
  const Case cases[] = {
      {false, "GAME:PLANSZA: SnakeHead is at:  NONE", "GAME:PLANSZA: Snake goes forth!"},
      {true, "GAME:PLANSZA: SnakeHead is at:  BONUS", "GAME:PLANSZA: Snake takes bonus!"},
  };
  for (const Case& c : cases) {
    board.reset();
    remove_bottle(board);
    if (c.bottle_ahead) board.cell(16, 11).kind = BONUS;
    LogCapture log;
    ASSERT_EQ(board.step(), GAME_OK);
    std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 4u + kBoardRows);
    EXPECT_EQ(lines[0], "GAME:PLANSZA: SnakeVector: UP");
    EXPECT_EQ(lines[1], c.kind_line);
    EXPECT_EQ(lines[2], c.outcome);
    EXPECT_EQ(lines[3], "GAME:PLANSZA: Map screenshot");
    EXPECT_EQ(lines[4 + 11][16], '+');  // the head moved up to row 11
    EXPECT_EQ(lines[4 + 12][16], '|');
  }
}

TEST_F(SnakeStep, WithoutTheLogNoFileIsWritten) {
  TempWorkDir dir;
  ASSERT_EQ(board.step(), GAME_OK);
  EXPECT_FALSE(dir.exists(DebugLog::path()));
}

}  // namespace

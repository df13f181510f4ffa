/*
 * Checks the rules of the board without drawing anything: how a game is laid out, what a reset
 * keeps, how bad arguments are handled and how the board is written to the debug log as text.
 * Layouts depend on rand(), so the layout tests seed it after construction and call reset(), which
 * makes a failing seed repeatable. Other tests overwrite cells by hand to force one situation,
 * such as a single empty cell. The map tests switch on the shared debug_log inside a temporary
 * folder and read the file back.
 */
#include "game/board.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "diag/codes.h"
#include "diag/debug_log.h"
#include "tests/support/temp_dir.h"

namespace {

// Callers look kinds up with operator[], which yields 0 for a kind that is not on the board.
std::map<int, int> count_kinds(const GameBoard& board) {
  std::map<int, int> counts;
  for (const BoardCell& c : board.cells) ++counts[c.kind];
  return counts;
}

// The grid is 32 columns by 24 rows, so the last indices are 31 and 23.
bool on_border(int x, int y) { return x == 0 || x == 31 || y == 0 || y == 23; }

// Construction seeds rand() from the clock; every test below seeds it again
// after construction, so each round is one known layout. (The C library takes
// seed 0 as seed 1, so the seeds start at 1.)
constexpr unsigned kSeeds = 3000;

TEST(GameBoard, FreshBoardHoldsWallsHeadAndOneBottle) {
  // One board serves all the rounds: constructing another inside the loop would seed rand() from
  // the clock again.
  GameBoard board;
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    std::srand(seed);
    board.reset();
    auto counts = count_kinds(board);
    // Two rows of 32 and two columns of the remaining 22 make 108 wall cells. Of the 768 cells,
    // taking away the walls, the head and the bottle leaves 658 empty.
    ASSERT_EQ(counts[WALL], 108) << "seed " << seed;
    ASSERT_EQ(counts[SNAKEHEAD], 1) << "seed " << seed;
    ASSERT_EQ(counts[BONUS], 1) << "seed " << seed;
    ASSERT_EQ(counts[NONE], 658) << "seed " << seed;
    const BoardCell& head = board.cell(16, 12);
    ASSERT_EQ(head.kind, SNAKEHEAD);
    ASSERT_EQ(head.life, 10);
    ASSERT_EQ(head.direction, UP);
    ASSERT_EQ(board.head_x, 16);
    ASSERT_EQ(board.head_y, 12);
    ASSERT_EQ(board.direction, UP);
    ASSERT_EQ(board.snake_length, 10);
  }
  EXPECT_EQ(board.speed, 10);
  EXPECT_EQ(board.obstacles, 0);
  EXPECT_EQ(board.run_state, ENABLED);
}

// The first cell the bottle's draw lands on inside the walls after
// srand(seed): the draws are a column and then a row, again and again.
std::pair<int, int> first_inner_draw(unsigned seed) {
  std::srand(seed);
  for (;;) {
    // Two separate statements fix the order of the calls. Drawn in one expression, column and row
    // could be swapped and the prediction would no longer match the board.
    int x = std::rand() % 32;
    int y = std::rand() % 24;
    if (!on_border(x, y)) return {x, y};
  }
}

// About one seed in 660 puts the first bottle on the start cell, where the
// head covers it; the game then draws another, so every game has a bottle.
TEST(GameBoard, ABottleDrawnOnTheStartCellIsDrawnAgain) {
  std::vector<unsigned> start_cell_seeds;
  // With 660 inner cells, 20000 seeds should hit the start cell about thirty times, so five are
  // found well before the limit.
  for (unsigned seed = 1; seed <= 20000 && start_cell_seeds.size() < 5; ++seed) {
    if (first_inner_draw(seed) == std::make_pair(16, 12)) start_cell_seeds.push_back(seed);
  }
  // Without this, a search that found nothing would let the loop below pass without testing
  // anything.
  ASSERT_EQ(start_cell_seeds.size(), 5u);
  GameBoard board;
  for (unsigned seed : start_cell_seeds) {
    std::srand(seed);
    board.reset();
    auto counts = count_kinds(board);
    EXPECT_EQ(counts[BONUS], 1) << "seed " << seed;
    // The same count as on any fresh board: the bottle was put on another cell and not merely lost
    // under the head.
    EXPECT_EQ(counts[NONE], 658) << "seed " << seed;
    EXPECT_EQ(board.cell(16, 12).kind, SNAKEHEAD) << "seed " << seed;
  }
}

TEST(GameBoard, CellsAreStoredColumnByColumn) {
  GameBoard board;
  EXPECT_EQ(&board.cell(1, 0), &board.cells[24]);
  // The index is x * 24 + y, so (16, 12) is cell 396. Code that walks the array directly relies on
  // this order.
  EXPECT_EQ(&board.cell(16, 12), &board.cells[16 * 24 + 12]);
}

TEST(GameBoard, ObstaclesAddOneTreeAndTwoBenchesInsideTheWalls) {
  GameBoard board;
  board.obstacles = 1;
  std::set<std::vector<int>> layouts;
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE(seed);
    std::srand(seed);
    board.reset();
    std::vector<int> layout;
    for (const BoardCell& c : board.cells) layout.push_back(c.kind);
    layouts.insert(layout);
    auto counts = count_kinds(board);
    ASSERT_EQ(counts[TREE_HEAD], 1);
    ASSERT_EQ(counts[TREE_BODY], 3);
    ASSERT_EQ(counts[BENCH_HEAD], 2);
    ASSERT_EQ(counts[BENCH_BODY], 2);
    // The tree takes four cells and the two benches two each, which brings the 658 empty cells of
    // a plain board down to 650.
    ASSERT_EQ(counts[NONE], 650);
    ASSERT_EQ(counts[BONUS], 1);
    for (int x = 0; x < 32; ++x) {
      for (int y = 0; y < 24; ++y) {
        int kind = board.cell(x, y).kind;
        if (kind == TREE_HEAD) {
          EXPECT_EQ(board.cell(x + 1, y).kind, TREE_BODY);
          EXPECT_EQ(board.cell(x, y + 1).kind, TREE_BODY);
          EXPECT_EQ(board.cell(x + 1, y + 1).kind, TREE_BODY);
        }
        if (kind == BENCH_HEAD) {
          EXPECT_EQ(board.cell(x + 1, y).kind, BENCH_BODY);
        }
        // The obstacle codes run from 102 to 132 and the other kinds on the board lie below them
        // (NONE is 92), so one comparison picks out the obstacles.
        if (kind >= TREE_HEAD) {
          ASSERT_FALSE(on_border(x, y)) << x << "," << y;
        }
      }
    }
  }
  // A set drops duplicates, so its size equals the number of seeds only if no two layouts are
  // alike.
  EXPECT_EQ(layouts.size(), kSeeds) << "each seed gives its own layout";
}

TEST(GameBoard, ResetKeepsTheOptionsAndStartsAGameAfresh) {
  GameBoard board;
  board.speed = 17;
  board.obstacles = 1;
  board.score = 450;
  board.snake_length = 35;
  board.run_state = DISABLED;
  board.reset();
  // Speed and obstacles are options and outlive a game; score, length and run state belong to one
  // game and start over.
  EXPECT_EQ(board.speed, 17);
  EXPECT_EQ(board.obstacles, 1);
  EXPECT_EQ(board.score, 0);
  EXPECT_EQ(board.snake_length, 10);
  EXPECT_EQ(board.run_state, ENABLED);
}

TEST(GameBoard, ResetKeepsFramesConstructionZeroesThem) {
  GameBoard board;
  for (const BoardCell& c : board.cells) ASSERT_EQ(c.frame, 0);
  board.cell(5, 5).frame = 3;
  // The start cell is checked as well, because reset() writes a new head there and must still
  // leave its frame alone.
  board.cell(16, 12).frame = 4;
  board.reset();
  EXPECT_EQ(board.cell(5, 5).frame, 3);
  EXPECT_EQ(board.cell(16, 12).frame, 4);
}

TEST(GameBoard, ChangeSpeedStaysWithinOneToTwenty) {
  struct Case {
    int start, delta, expected;
  } cases[] = {{20, +1, 20}, {1, -1, 1}, {10, +1, 11}, {10, -1, 9}, {19, +1, 20}, {2, -1, 1}, {15, +6, 15}};
  for (const Case& c : cases) {
    GameBoard board;
    board.speed = c.start;
    board.change_speed(c.delta);
    EXPECT_EQ(board.speed, c.expected) << c.start << " + " << c.delta;
  }
}

TEST(GameBoard, StartSnakeFallsBackOnBadArguments) {
  GameBoard board;
  // Construction put the head in the middle, so that cell has to be freed before it can serve as
  // the fallback.
  board.cell(16, 12).kind = NONE;
  board.cell(3, 3).kind = WALL;
  // Each bad argument falls back by itself: the position to (16, 12), the heading to RIGHT and the
  // length to 10.
  board.start_snake(3, 3, 42, 0);  // occupied, unknown heading, no length
  EXPECT_EQ(board.head_x, 16);
  EXPECT_EQ(board.head_y, 12);
  EXPECT_EQ(board.direction, RIGHT);
  EXPECT_EQ(board.snake_length, 10);
  EXPECT_EQ(board.cell(16, 12).kind, SNAKEHEAD);

  // A start cell outside the grid is never looked at: the head goes to the
  // middle.
  const int outside[][2] = {{-1, 5}, {32, 5}, {5, -1}, {5, 24}, {-40, -40}, {1000, 3}};
  for (const auto& cell : outside) {
    board.cell(16, 12).kind = NONE;
    // Zeroed so that the coordinates left by the previous round cannot make this one pass.
    board.head_x = board.head_y = 0;
    board.start_snake(cell[0], cell[1], UP, 10);
    EXPECT_EQ(board.head_x, 16) << cell[0] << "," << cell[1];
    EXPECT_EQ(board.head_y, 12) << cell[0] << "," << cell[1];
    EXPECT_EQ(board.cell(16, 12).kind, SNAKEHEAD);
  }

  // Good arguments are taken as given, and the length becomes the life of the head's cell.
  board.start_snake(5, 6, DOWN, 7);
  EXPECT_EQ(board.head_x, 5);
  EXPECT_EQ(board.head_y, 6);
  EXPECT_EQ(board.cell(5, 6).life, 7);
  EXPECT_EQ(board.cell(5, 6).direction, DOWN);
}

TEST(GameBoard, BottleGoesOnlyOnEmptyCells) {
  GameBoard board;
  // Leave exactly one empty cell.
  for (BoardCell& c : board.cells) c.kind = SNAKE;
  // With one free cell among 768, the bottle has a single legal place, so the outcome is certain
  // however it is drawn.
  board.cell(7, 9).kind = NONE;
  board.place_bonus();
  EXPECT_EQ(board.cell(7, 9).kind, BONUS);
  EXPECT_EQ(board.cell(7, 9).life, 5);
  EXPECT_EQ(board.cell(7, 9).direction, NONE);
}

TEST(GameBoard, FullBoardGetsNoBottleAndPlacementEnds) {
  GameBoard board;
  for (BoardCell& c : board.cells) c.kind = SNAKE;
  // With no empty cell to find, this call has to return by itself; a search that kept on drawing
  // would hang the test.
  board.place_bonus();
  EXPECT_EQ(count_kinds(board)[BONUS], 0);
}

// The map goes through the program-wide debug_log, so it is switched off again before the folder
// disappears and later tests find it off.
class BoardMapTest : public ::testing::Test {
 protected:
  void SetUp() override { debug_log.set_enabled(1); }
  void TearDown() override { debug_log.set_enabled(0); }
  std::vector<std::string> map_lines() const {
    std::istringstream in(dir.read("Data/Debug.txt"));
    // getline strips the line ends, so a map row comes out as exactly its 32 characters.
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  TempWorkDir dir;
};

TEST_F(BoardMapTest, FreshBoardMapShowsWallsHeadAndBottle) {
  GameBoard board;
  board.write_board_map();
  auto lines = map_lines();
  // One heading and 24 rows; board row y is therefore found at lines[y + 1].
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "GAME:PLANSZA: Map screenshot");
  int bottles = 0;
  for (int y = 0; y < 24; ++y) {
    const std::string& row = lines[y + 1];
    ASSERT_EQ(row.size(), 32u);
    if (y == 0 || y == 23) {
      EXPECT_EQ(row, std::string(32, '#'));
      continue;
    }
    EXPECT_EQ(row.front(), '#');
    EXPECT_EQ(row.back(), '#');
    for (int x = 1; x < 31; ++x) {
      char c = row[x];
      // The head's cell is tested first, since its '+' would otherwise fail the check for an empty
      // cell. Bottles are counted because their place is random.
      if (x == 16 && y == 12) {
        EXPECT_EQ(c, '+');
      } else if (c == '%') {
        ++bottles;
      } else {
        EXPECT_EQ(c, '.') << x << "," << y;
      }
    }
  }
  EXPECT_EQ(bottles, 1);
}

TEST_F(BoardMapTest, CharactersFollowTheKinds) {
  struct Case {
    int kind, direction;
    char expected;
  } cases[] = {{SNAKE, UP, '|'},        {SNAKE, DOWN, '|'},     {SNAKE, LEFT, '-'},
               {SNAKE, RIGHT, '-'},     {SNAKE, NONE, '-'},     {SNAKEHEAD, UP, '+'},
               {BONUS, NONE, '%'},      {WALL, NONE, '#'},      {NONE, NONE, '.'},
               {TREE_HEAD, NONE, 'T'},  {TREE_BODY, NONE, 'T'}, {BENCH_HEAD, NONE, 'B'},
               {BENCH_BODY, NONE, 'B'}, {7, NONE, '?'}};
  for (const Case& c : cases) {
    BoardCell cell{c.kind, c.direction, 1, 0};
    EXPECT_EQ(board_map_char(cell), c.expected) << c.kind;
  }
  GameBoard board;
  board.cell(3, 4) = BoardCell{7, NONE, 0, 0};
  board.write_board_map();
  // Row 4 lies below the heading at index 5, and column 3 is the character within it.
  EXPECT_EQ(map_lines()[5][3], '?');
}

TEST(BoardMapOff, WritesNothingWithoutTheLog) {
  TempWorkDir dir;
  GameBoard board;
  // The log was not switched on here, so the map must not create the file either.
  board.write_board_map();
  EXPECT_FALSE(dir.exists("Data/Debug.txt"));
}

}  // namespace

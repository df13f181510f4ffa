/*
 * Builds the grid for a game and puts the bottle, the snake's head and the obstacles on it. The
 * constructor and reset() both go through build_fresh, which lays walls and empty cells first,
 * since the placing methods look for cells of kind NONE. Bottle, tree and benches are placed by
 * drawing random cells until one fits, so those loops end only when a fitting spot exists.
 */
#include "game/board.h"

#include <cstdlib>
#include <ctime>

#include "diag/codes.h"
#include "game/replay_session.h"

namespace {

// The draw covers border columns too; callers reject those because their cells are WALL.
int random_column() { return game_random_draw() % kBoardColumns; }
int random_row() { return game_random_draw() % kBoardRows; }

bool is_border(int x, int y) { return x == 0 || x == kBoardColumns - 1 || y == 0 || y == kBoardRows - 1; }

bool is_heading(int direction) {
  return direction == RIGHT || direction == LEFT || direction == UP || direction == DOWN;
}

}  // namespace

GameBoard::GameBoard() : run_state(ENABLED) {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  build_fresh(true);
}

void GameBoard::reset() { build_fresh(false); }

void GameBoard::build_fresh(bool constructing) {
  for (int x = 0; x < kBoardColumns; ++x) {
    for (int y = 0; y < kBoardRows; ++y) {
      BoardCell& c = cell(x, y);
      c.kind = is_border(x, y) ? WALL : NONE;
      c.direction = NONE;
      c.life = 0;
      // A new game keeps the frames: every snake cell gets a fresh one when
      // the head enters it.
      if (constructing) c.frame = 0;
    }
  }
  place_bonus();
  start_snake(kStartColumn, kStartRow, UP, kStartLength);
  // A first bottle drawn on the start cell is covered by the head; every game
  // must have a bottle, so draw it again among the cells still free.
  if (!has_bonus()) place_bonus();
  score = 0;
  run_state = ENABLED;
  if (constructing) speed = kDefaultSpeed;
  // Comes last so that the tree and benches avoid the head and the bottle. During construction
  // obstacles is still 0, so only a reset can place them.
  if (obstacles) place_obstacles();
}

bool GameBoard::has_empty_cell() const {
  for (const BoardCell& c : cells) {
    if (c.kind == NONE) return true;
  }
  return false;
}

bool GameBoard::has_bonus() const {
  for (const BoardCell& c : cells) {
    if (c.kind == BONUS) return true;
  }
  return false;
}

void GameBoard::place_bonus() {
  if (!has_empty_cell()) return;  // the drawing below would never end
  for (;;) {
    int x = random_column();
    int y = random_row();
    BoardCell& c = cell(x, y);
    if (c.kind != NONE) continue;
    c.kind = BONUS;
    c.life = kBottleGrowth;
    c.direction = NONE;
    return;
  }
}

void GameBoard::start_snake(int column, int row, int heading, int length) {
  bool inside = column >= 0 && column < kBoardColumns && row >= 0 && row < kBoardRows;
  // The fallback start cell is not tested: whatever it holds is overwritten by the head.
  if (!inside || cell(column, row).kind != NONE) {
    column = kStartColumn;
    row = kStartRow;
  }
  snake_length = length > 0 ? length : kStartLength;
  direction = is_heading(heading) ? heading : RIGHT;
  head_x = column;
  head_y = row;
  BoardCell& head = cell(column, row);
  // Only the head cell is written, with a life equal to the full length; no body cells are laid
  // here.
  head.life = snake_length;
  head.kind = SNAKEHEAD;
  head.direction = direction;
}

// A change that would leave the range is dropped whole, not clamped: at speed 18, a delta of 5
// gives 23 and the speed stays 18.
void GameBoard::change_speed(int delta) {
  int wanted = speed + delta;
  if (wanted >= kMinSpeed && wanted <= kMaxSpeed) speed = wanted;
}

// Needs a free 2x2 block to finish. On a fresh board only the head and the bottle occupy the 660
// inner cells.
void GameBoard::place_tree() {
  for (;;) {
    int x = random_column();
    int y = random_row();
    // Keeps x + 1 and y + 1 on the grid. Row 24 would alias the next column: cell(5, 24) is index
    // 144, the same as cell(6, 0).
    if (x == kBoardColumns - 1 || y == kBoardRows - 1) continue;
    if (cell(x, y).kind != NONE || cell(x + 1, y).kind != NONE || cell(x, y + 1).kind != NONE ||
        cell(x + 1, y + 1).kind != NONE)
      continue;
    BoardCell& head = cell(x, y);
    head.kind = TREE_HEAD;
    head.life = 0;
    head.direction = NONE;
    cell(x + 1, y).kind = TREE_BODY;
    cell(x, y + 1).kind = TREE_BODY;
    cell(x + 1, y + 1).kind = TREE_BODY;
    return;
  }
}

void GameBoard::place_bench() {
  for (;;) {
    int x = random_column();
    int y = random_row();
    // Column 31 is wall, so the first test fails before x + 1 leaves the grid.
    if (cell(x, y).kind != NONE || cell(x + 1, y).kind != NONE) continue;
    BoardCell& head = cell(x, y);
    head.kind = BENCH_HEAD;
    head.life = 0;
    cell(x + 1, y).kind = BENCH_BODY;
    return;
  }
}

void GameBoard::place_obstacles() {
  place_tree();
  place_bench();
  place_bench();
}

// One tick of play: steering from the keyboard and the snake's step.
#include <allegro.h>

#include "diag/codes.h"
#include "diag/debug_log.h"
#include "game/board.h"
#include "game/replay_session.h"
#include "platform/key_wait.h"

namespace {

// The heading that may not follow `heading`: turning back into the neck.
int opposite(int heading) {
  switch (heading) {
    case LEFT:
      return RIGHT;
    case RIGHT:
      return LEFT;
    case UP:
      return DOWN;
    default:
      return UP;
  }
}

// The heading an arrow key asks for, or NONE for any other key.
int heading_of_key(int scan_code) {
  switch (scan_code) {
    case KEY_LEFT:
      return LEFT;
    case KEY_RIGHT:
      return RIGHT;
    case KEY_UP:
      return UP;
    case KEY_DOWN:
      return DOWN;
    default:
      return NONE;
  }
}

bool inside_grid(int x, int y) { return x >= 0 && x < kBoardColumns && y >= 0 && y < kBoardRows; }

}  // namespace

int GameBoard::handle_keys() {
  int scan_code = next_steering_key();
  if (scan_code == 0) return GAME_OK;
  if (scan_code == KEY_ESC) return GAME_QUIT;  // later keys stay for the game-over box
  if (scan_code == KEY_P) {
    if (replay_shows_pauses()) pause();
    return GAME_OK;
  }
  int wanted = heading_of_key(scan_code);
  if (wanted == NONE) return GAME_OK;
  if (wanted != opposite(direction)) direction = wanted;
  // One turn per step: the keys typed after it are dropped, so the reverse
  // test always compares against the heading of the last move.
  drop_keys();
  return GAME_OK;
}

namespace {

void move_head(int heading, int& x, int& y) {
  switch (heading) {
    case UP:
      --y;
      break;
    case DOWN:
      ++y;
      break;
    case LEFT:
      --x;
      break;
    default:
      ++x;
      break;
  }
}

void enter_cell(BoardCell& cell, int life, int heading) {
  cell.life = life;
  cell.kind = SNAKEHEAD;
  cell.direction = heading;
  cell.frame = game_random_draw() % kSnakeFrames;
}

// Every body cell loses one step of life and shows its next frame; the cell
// whose life runs out is empty again.
void age_snake(BoardCell* cells) {
  for (int i = 0; i < kCellCount; ++i) {
    BoardCell& c = cells[i];
    if (c.kind != SNAKE) continue;
    --c.life;
    if (++c.frame == kSnakeFrames) c.frame = 0;
    if (c.life == 0) c.kind = NONE;
  }
}

}  // namespace

int GameBoard::step() {
  cell(head_x, head_y).kind = SNAKE;
  int x = head_x;
  int y = head_y;
  move_head(direction, x, y);
  debug_log.write_line("GAME:PLANSZA: SnakeVector:", direction);
  // The border is wall, so a living snake never leaves the grid; a board
  // stepped after a death at the wall must not read outside it either.
  if (!inside_grid(x, y)) {
    debug_log.write_line("GAME:PLANSZA: SnakeHead is at: ", WALL);
    debug_log.write_line("GAME:PLANSZA: Snake dies!", -1);
    return GAME_QUIT;
  }
  head_x = x;
  head_y = y;
  BoardCell& entered = cell(x, y);
  debug_log.write_line("GAME:PLANSZA: SnakeHead is at: ", entered.kind);
  if (entered.kind == NONE) {
    enter_cell(entered, snake_length, direction);
    debug_log.write_line("GAME:PLANSZA: Snake goes forth!", -1);
  } else if (entered.kind == BONUS) {
    snake_length += kBottleGrowth;
    enter_cell(entered, snake_length, direction);
    score += speed;
    place_bonus();
    debug_log.write_line("GAME:PLANSZA: Snake takes bonus!", -1);
  } else {
    debug_log.write_line("GAME:PLANSZA: Snake dies!", -1);
    return GAME_QUIT;
  }
  write_board_map();
  age_snake(cells);
  return GAME_OK;
}

// The board map: a character picture of the grid in the debug log.
#include <cstdio>

#include "diag/codes.h"
#include "diag/debug_log.h"
#include "game/board.h"

char board_map_char(const BoardCell& cell) {
  switch (cell.kind) {
    case SNAKE:
      // A body cell shows the axis of its stored heading, so a stretch entered going up is '|' and
      // one entered going left is '-'.
      return cell.direction == UP || cell.direction == DOWN ? '|' : '-';
    case SNAKEHEAD:
      return '+';
    case BONUS:
      return '%';
    case WALL:
      return '#';
    case NONE:
      return '.';
    case TREE_HEAD:
    case TREE_BODY:
      return 'T';
    case BENCH_HEAD:
    case BENCH_BODY:
      return 'B';
    default:
      return '?';
  }
}

void GameBoard::write_board_map() {
  if (!debug_log.enabled()) return;
  std::FILE* file = debug_log.open_file();
  if (!file) return;
  std::fputs("GAME:PLANSZA: Map screenshot\n", file);
  // Room for 32 characters, the newline and the terminating NUL.
  char line[kBoardColumns + 2];
  // Rows are the outer loop although cells are stored by column, because each line of text is one
  // row.
  for (int y = 0; y < kBoardRows; ++y) {
    for (int x = 0; x < kBoardColumns; ++x) line[x] = board_map_char(cell(x, y));
    line[kBoardColumns] = '\n';
    line[kBoardColumns + 1] = '\0';
    std::fputs(line, file);
  }
  std::fclose(file);
}

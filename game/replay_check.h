// Checking a replay: its game played on the board at once, without drawing,
// waiting or a keyboard, and compared with what the replay claims.
#pragma once

#include "game/replay.h"

struct ReplayCheck {
  int score = 0;                // the score the game reached
  int steps = 0;                // the steps it took
  const char* fault = nullptr;  // null when consistent; else what disagrees
};

// Plays `replay` on game_board (its settings replace the board's) and checks
// that the game ends exactly at its last recorded step (or, for an abandoned
// game, is still under way there), takes every recorded draw and no more,
// and reaches the claimed score. Leaves the board as the game left it.
ReplayCheck check_replay(const Replay& replay);

// Sets game_board up for the replay's game: speed, obstacles and the start
// cell's frame; the next begin_game then builds the recorded first board.
void prepare_board_for(const Replay& replay);

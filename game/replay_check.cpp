/*
 * Replays a recorded game on game_board without waiting and names the first disagreement with the
 * record. The replay session feeds draws and keys to begin_game and do_one_tick, and its counters
 * then tell fault_of whether the game needed more or fewer than were recorded. So the session must
 * start before begin_game and stop only after the verdict.
 */
#include "game/replay_check.h"

#include "diag/codes.h"
#include "game/board.h"
#include "game/game_loop.h"
#include "game/replay_session.h"

namespace {

bool game_over(const GameRun& run) { return run.key_result == GAME_QUIT || run.step_result == GAME_QUIT; }

const char* fault_of(const Replay& replay, const GameRun& run) {
  bool ended = game_over(run);
  // Tested first: once a draw or key was made up, the later comparisons say nothing about the
  // recorded game.
  if (replay_ran_short()) return "the replay has fewer random draws than its game takes";
  if (ended && static_cast<size_t>(run.frame) < replay.keys.size())
    return "the game ends before the last recorded step";
  if (ended && replay.end == kReplayAbandoned) return "the game ends where the replay says it was abandoned";
  if (!ended && replay.end == kReplayGameOver)
    return "the game is still under way after the last recorded step";
  if (replay_draws_taken() != replay.draws.size())
    return "the replay has more random draws than its game takes";
  if (game_board.score != replay.score) return "the claimed score is not the game's score";
  return nullptr;
}

}  // namespace

void prepare_board_for(const Replay& replay) {
  game_board.speed = replay.speed;
  game_board.obstacles = replay.obstacles;
  game_board.cell(kStartColumn, kStartRow).frame = replay.start_frame;
}

ReplayCheck check_replay(const Replay& replay) {
  prepare_board_for(replay);
  replay_start_playing(&replay, false);
  GameRun run = begin_game();
  // An empty key list counts as finished at once, so no step is played.
  while (!replay_finished() && !game_over(run)) {
    pending_ticks = 1;  // the step's own tick, taken by do_one_tick
    do_one_tick(run);
  }
  pending_ticks = 0;
  ReplayCheck result;
  result.score = game_board.score;
  result.steps = run.frame;
  result.fault = fault_of(replay, run);
  replay_stop();
  return result;
}

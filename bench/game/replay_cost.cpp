// What recording costs a game: the same games (a fresh board, then steps
// until the snake dies at the wall) played with the recording on and off,
// in alternating rounds, timed on this thread's CPU clock. Prints the time
// per step of each and their ratio; exits with 1 when recording adds more
// than kAllowedShare of a step's time at the fastest speed (33 ms) to each
// step. The step's own logic is well under a microsecond, so its ratio is
// reported but not judged: a few allocations per game move it by percents.
// Needs a display (the keyboard is read as in a game):
// tools/with-display build/bench/game/replay_cost
#include <allegro.h>

#include <cstdio>
#include <cstdlib>

#include "bench/thread_clock.h"
#include "diag/codes.h"
#include "game/board.h"
#include "game/game_loop.h"
#include "game/replay_session.h"

namespace {

constexpr int kRounds = 40;
constexpr int kGamesPerRound = 200;
constexpr double kAllowedShare = 0.0001;  // 0.01 % of a step, 3.3 us at speed 20

// One game from a fresh board to the snake's death; returns its steps.
int play_one(bool recording) {
  std::srand(7);
  GameRun run;
  if (recording) {
    run = begin_game();
  } else {
    replay_stop();
    game_board.reset();
  }
  int steps = 0;
  do {
    pending_ticks = 1;
    do_one_tick(run);
    ++steps;
  } while (run.step_result == GAME_OK);
  end_game_record(run);
  return steps;
}

// Milliseconds of CPU per step for one round of games.
double round_ms_per_step(bool recording) {
  double start = thread_cpu_ms();
  long steps = 0;
  for (int i = 0; i < kGamesPerRound; ++i) steps += play_one(recording);
  return (thread_cpu_ms() - start) / static_cast<double>(steps);
}

}  // namespace

int main() {
  if (allegro_init() != 0) return 2;
  install_keyboard();
  game_board.obstacles = 1;
  double with = 0;
  double without = 0;
  for (int round = 0; round < kRounds; ++round) {
    without += round_ms_per_step(false);
    with += round_ms_per_step(true);
  }
  double step_ms = 1000.0 / steps_per_second(kMaxSpeed);
  double extra_ms = (with - without) / kRounds;
  std::printf(
      "per step: %.3f us unrecorded, %.3f us recorded (ratio %.3f); the recording adds %.4f %% of a "
      "step at speed 20 (target at most %.4f %%)\n",
      1000.0 * without / kRounds, 1000.0 * with / kRounds, with / without, 100.0 * extra_ms / step_ms,
      100.0 * kAllowedShare);
  return extra_ms <= kAllowedShare * step_ms ? 0 : 1;
}
END_OF_MAIN()

// Measures the timer's pace against the steps-per-second table while the
// board is drawn to the screen without pause, as in a game, and what one
// drawing of a busy board costs against one step at the fastest speed. Exits
// with 1 when a target is missed. The pace of the whole program, keys, log
// and all, is measured by pace.py beside this file.
#include <allegro.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/thread_clock.h"
#include "diag/codes.h"
#include "game/board.h"
#include "game/game_loop.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kAllowedRateError = 0.01;
constexpr int kRenderRounds = 10000;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Steps per second that game_tick counts at `speed` while this thread draws
// the board to the screen without pausing, as the game loop does: each pass
// takes the ticks that arrived and draws once. From the first tick seen to
// the last within `seconds`.
double measured_rate(int speed, double seconds) {
  game_board.speed = speed;
  game_board.run_state = ENABLED;
  pending_ticks = 0;
  if (install_int_ex(game_tick, game_timer_period(speed)) != 0) return 0;
  Clock::time_point start = Clock::now();
  std::vector<double> arrivals;
  while (seconds_since(start) < seconds) {
    double when = seconds_since(start);
    for (int ticks = pending_ticks.exchange(0); ticks > 0; --ticks) arrivals.push_back(when);
    game_board.render();
  }
  remove_int(game_tick);
  if (arrivals.size() < 2) return 0;
  return (arrivals.size() - 1) / (arrivals.back() - arrivals.front());
}

bool report_rates() {
  struct Row {
    int speed;
    int table_rate;
    double seconds;
  };
  const Row rows[] = {{1, 1, 8.5}, {10, 15, 6.0}, {20, 30, 6.0}};
  bool all_within = true;
  std::printf("speed  table  measured  error\n");
  for (const Row& row : rows) {
    double rate = measured_rate(row.speed, row.seconds);
    double error = (rate - row.table_rate) / row.table_rate;
    bool within = std::fabs(error) <= kAllowedRateError;
    all_within = all_within && within;
    std::printf("%5d  %5d  %8.4f  %+.3f%%  %s\n", row.speed, row.table_rate, rate, 100 * error,
                within ? "ok" : "OFF");
  }
  return all_within;
}

// A busy board: walls, obstacles, a bottle and a grown snake.
void build_busy_board(BITMAP* (&made)[kSpriteCount]) {
  for (int slot = 0; slot < kSpriteCount; ++slot) {
    int w = slot == kBenchSprite || slot == kTreeSprite ? 40 : 20;
    int h = slot == kTreeSprite ? 40 : 20;
    made[slot] = create_bitmap(w, h);
    clear_to_color(made[slot], makecol(20 + 9 * slot, 200, 40));
    circlefill(made[slot], w / 2, h / 2, 6, 0);  // some black, as the real pictures have
    game_board.sprites[slot] = made[slot];
  }
  game_board.obstacles = 1;
  game_board.reset();
  game_board.score = 123450;
  for (int step = 0; step < 9; ++step) game_board.step();
}

void print_costs(const char* what, std::vector<double>& costs, double step_ms) {
  std::sort(costs.begin(), costs.end());
  double median = costs[costs.size() / 2];
  double p999 = costs[costs.size() * 999 / 1000];
  double worst = costs.back();
  std::printf("%s: median %.3f ms (%.1f%% of a step), 99.9%% %.3f ms, worst %.3f ms (%.1f%% of a step)\n",
              what, median, 100 * median / step_ms, p999, worst, 100 * worst / step_ms);
}

bool report_render_cost() {
  std::vector<double> wall;
  std::vector<double> cpu;
  wall.reserve(kRenderRounds);
  cpu.reserve(kRenderRounds);
  for (int round = 0; round < kRenderRounds; ++round) {
    Clock::time_point start = Clock::now();
    double cpu_start = thread_cpu_ms();
    game_board.render();
    cpu.push_back(thread_cpu_ms() - cpu_start);
    wall.push_back(seconds_since(start) * 1000);
  }
  double step_ms = 1000.0 / steps_per_second(kMaxSpeed);
  std::printf("%d renders; one step at speed %d takes %.1f ms\n", kRenderRounds, kMaxSpeed, step_ms);
  print_costs("wall clock", wall, step_ms);
  print_costs("thread CPU", cpu, step_ms);
  // The wall-clock worst also holds the time the scheduler gave to other
  // processes; the drawing's own cost is the CPU time.
  return wall[wall.size() / 2] < step_ms / 10 && cpu.back() < step_ms / 4;
}

}  // namespace

int main() {
  if (allegro_init() != 0 || install_timer() != 0) {
    std::fprintf(stderr, "Allegro did not start (is there a display?)\n");
    return 1;
  }
  set_color_depth(16);
  const char* target = "the 640x480 window";
  if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) != 0) {
    screen = create_bitmap(640, 480);
    target = "a memory screen";
  }
  std::printf("drawing to %s at 16 bits\n", target);
  BITMAP* sprites[kSpriteCount];
  game_board.back_buffer = create_bitmap(640, 480);
  build_busy_board(sprites);
  bool rates_ok = report_rates();
  bool render_ok = report_render_cost();
  for (BITMAP* sprite : sprites) destroy_bitmap(sprite);
  destroy_bitmap(game_board.back_buffer);
  game_board.back_buffer = nullptr;
  return rates_ok && render_ok ? 0 : 1;
}
END_OF_MAIN()

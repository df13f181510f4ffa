// What one presenting step costs at each whole factor (1 to 4) and at the
// filtered fit to the whole screen (-scale fit), against one step at speed 20
// (33.3 ms): the full screen at the desktop's size, the picture enlarged and
// centred, the X server's share of the work included.
// Two kinds of pictures: a game's board after each step (a few cells change)
// and a scrolling screen like the credits (every row changes).
// Needs an X screen of 2560 by 1920 or more for factor 4; the fit is that of
// the X screen, so run it on the sizes to be measured:
//   xvfb-run -a -s "-screen 0 2560x1920x24" build/bench/ui/present_timing
//   xvfb-run -a -s "-screen 0 1366x768x24" build/bench/ui/present_timing
#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <allegro/platform/aintunix.h>
#include <xalleg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/thread_clock.h"
#include "diag/codes.h"
#include "game/board.h"
#include "game/game_loop.h"
#include "platform/display.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kGameFrames = 600;
constexpr int kScrollFrames = 200;
constexpr int kLargestFactor = 4;

// Stand-in pictures with some black in them, as the real ones have.
void make_sprites(BITMAP* (&made)[kSpriteCount]) {
  for (int slot = 0; slot < kSpriteCount; ++slot) {
    int w = slot == kBenchSprite || slot == kTreeSprite ? 40 : 20;
    int h = slot == kTreeSprite ? 40 : 20;
    made[slot] = create_bitmap(w, h);
    clear_to_color(made[slot], makecol(20 + 9 * slot, 200, 40));
    circlefill(made[slot], w / 2, h / 2, 6, 0);
    game_board.sprites[slot] = made[slot];
  }
}

// The board as the game shows it after each of `count` steps, with
// obstacles, turning every few steps; a dead snake starts a new game.
std::vector<BITMAP*> record_game_frames(int count) {
  BITMAP* sprites[kSpriteCount];
  make_sprites(sprites);
  game_board.back_buffer = create_bitmap(kWidth, kHeight);
  game_board.obstacles = 1;
  game_board.reset();
  std::vector<BITMAP*> frames;
  const int turns[] = {LEFT, UP, RIGHT, UP, RIGHT, DOWN, LEFT, DOWN};
  for (int i = 0; i < count; ++i) {
    if (i % 5 == 0) game_board.direction = turns[(i / 5) % 8];
    if (game_board.step() == GAME_QUIT) game_board.reset();
    game_board.render();  // before the display is open, into `screen`
    BITMAP* frame = create_bitmap(kWidth, kHeight);
    blit(screen, frame, 0, 0, 0, 0, kWidth, kHeight);
    frames.push_back(frame);
  }
  for (BITMAP* sprite : sprites) destroy_bitmap(sprite);
  destroy_bitmap(game_board.back_buffer);
  game_board.back_buffer = nullptr;
  return frames;
}

// A tall canvas of stripes moving up one pixel a frame, as the credits do.
std::vector<BITMAP*> record_scroll_frames(int count) {
  BITMAP* canvas = create_bitmap(kWidth, kHeight + count);
  for (int y = 0; y < canvas->h; ++y) hline(canvas, 0, y, kWidth - 1, makecol(y * 7 % 256, y * 3 % 256, 90));
  std::vector<BITMAP*> frames;
  for (int i = 0; i < count; ++i) {
    BITMAP* frame = create_bitmap(kWidth, kHeight);
    blit(canvas, frame, 0, i, 0, 0, kWidth, kHeight);
    frames.push_back(frame);
  }
  destroy_bitmap(canvas);
  return frames;
}

struct Costs {
  std::vector<double> wall;  // the X server's work included
  std::vector<double> cpu;   // this thread's alone
};

// Waits until the X server has done everything asked of it so far.
void wait_for_x_server() {
  XLOCK();
  XSync(_xwin.display, False);
  XUNLOCK();
}

// Milliseconds of each presenting step over the frames, sorted.
Costs present_costs(const std::vector<BITMAP*>& frames) {
  Costs costs;
  for (BITMAP* frame : frames) {
    blit(frame, display_picture(), 0, 0, 0, 0, kWidth, kHeight);
    wait_for_x_server();
    Clock::time_point start = Clock::now();
    double cpu_start = thread_cpu_ms();
    display_present();
    costs.cpu.push_back(thread_cpu_ms() - cpu_start);
    wait_for_x_server();
    costs.wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(costs.wall.begin(), costs.wall.end());
  std::sort(costs.cpu.begin(), costs.cpu.end());
  return costs;
}

double median(const std::vector<double>& sorted) { return sorted[sorted.size() / 2]; }

void print_costs(const char* size, const char* what, const Costs& costs, double step_ms) {
  const std::vector<double>& wall = costs.wall;
  std::printf("%-9s  %-7s  %9.3f  %6.1f%%  %9.3f  %9.3f  %6.1f%%  %9.3f  %6.1f%%\n", size, what, median(wall),
              100 * median(wall) / step_ms, wall[wall.size() * 99 / 100], wall.back(),
              100 * wall.back() / step_ms, median(costs.cpu), 100 * median(costs.cpu) / step_ms);
}

// "2", or "fit 1024x768" for the filtered fit.
void describe(int wanted, char (&text)[32]) {
  if (wanted == kScaleFit) {
    const PictureFit fit = fit_picture(SCREEN_W, SCREEN_H, kWidth, kHeight, kScaleFit);
    std::snprintf(text, sizeof text, "fit %dx%d", fit.width, fit.height);
  } else {
    std::snprintf(text, sizeof text, "%d", wanted);
  }
}

void release(std::vector<BITMAP*>& frames) {
  for (BITMAP* frame : frames) destroy_bitmap(frame);
  frames.clear();
}

}  // namespace

int main() {
  if (allegro_init() != 0 || install_timer() != 0) {
    std::fprintf(stderr, "Allegro did not start (is there a display?)\n");
    return 1;
  }
  set_color_depth(16);
  screen = create_bitmap(kWidth, kHeight);  // what the game draws on before the display opens
  BITMAP* recording = screen;
  std::vector<BITMAP*> game = record_game_frames(kGameFrames);
  std::vector<BITMAP*> scroll = record_scroll_frames(kScrollFrames);
  screen = nullptr;
  destroy_bitmap(recording);

  int desktop_w = 0;
  int desktop_h = 0;
  get_desktop_resolution(&desktop_w, &desktop_h);
  const double step_ms = 1000.0 / steps_per_second(kMaxSpeed);
  std::printf("X screen %dx%d at 16 bits; one step at speed %d takes %.1f ms\n", desktop_w, desktop_h,
              kMaxSpeed, step_ms);
  std::printf("           (wall clock, the X server's work included)                  (this thread's CPU)\n");
  std::printf("factor     picture  median ms  of step  99%% in ms   worst ms  of step  median ms  of step\n");
  bool all_cheap = true;
  for (int factor : {1, 2, 3, kLargestFactor, kScaleFit}) {
    DisplayRequest request;
    request.scale = factor;
    if (display_open(request, kWidth, kHeight) != 0) {
      std::fprintf(stderr, "no graphics mode\n");
      return 1;
    }
    if (factor != kScaleFit && (SCREEN_W < kWidth * factor || SCREEN_H < kHeight * factor)) {
      std::printf("%-9d  skipped: the screen is %dx%d, too small for it\n", factor, SCREEN_W, SCREEN_H);
      continue;
    }
    Costs game_costs = present_costs(game);
    Costs scroll_costs = present_costs(scroll);
    char size[32];
    describe(factor, size);
    print_costs(size, "game", game_costs, step_ms);
    print_costs(size, "scroll", scroll_costs, step_ms);
    // A game step's picture must go out well within the step.
    all_cheap = all_cheap && median(game_costs.wall) < step_ms / 10;
  }
  release(game);
  release(scroll);
  return all_cheap ? 0 : 1;
}
END_OF_MAIN()

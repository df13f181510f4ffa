// One timed game, from reset to the game-over box.
#include "game/game_loop.h"

#include <allegro.h>

#include <cstdio>

#include "diag/codes.h"
#include "diag/debug_log.h"
#include "game/board.h"
#include "game/replay_session.h"
#include "platform/display.h"
#include "platform/key_wait.h"
#include "platform/picture_size.h"
#include "platform/wake.h"
#include "platform/window_events.h"
#include "ttf/ttf.h"

std::atomic<int> pending_ticks{0};

namespace {

constexpr long kTimerClock = 1193181;  // Allegro's timer clock, ticks per second

Replay game_record;  // the game under way, or the last one

bool timer_installed = false;
bool timer_held = false;

}  // namespace

void game_tick() {
  if (game_board.run_state != ENABLED || display_switch_under_way()) return;
  ++pending_ticks;
  wake_signal();
}

int steps_per_second(int speed) {
  int steps = static_cast<int>(speed * 1.5);
  return steps > 0 ? steps : 1;  // the speed editor keeps 1 to 20; never divide by 0
}

long game_timer_period(int speed) { return kTimerClock / steps_per_second(speed); }

GameRun begin_game() {
  // The reset draws the first bottle, so the recording starts before it.
  if (!replay_playing())
    replay_start_recording(&game_record, game_board.speed, game_board.obstacles,
                           game_board.cell(kStartColumn, kStartRow).frame);
  game_board.reset();
  pending_ticks = 0;
  GameRun run;
  run.key_result = GAME_OK;
  run.step_result = GAME_OK;
  run.frame = 0;
  focus_lost_since_asked();  // a focus lost in the menus is no reason to pause
  return run;
}

int install_game_timer() {
  int code = install_int_ex(game_tick, game_timer_period(game_board.speed)) == 0 ? TIMER_INSTALLED_OK
                                                                                 : TIMER_NOT_INSTALLED;
  timer_installed = code == TIMER_INSTALLED_OK;
  debug_log.write_line("GAME:Installing Timer:", code);
  return code;
}

void render_game_board() { game_board.render(); }

void do_one_tick(GameRun& run) {
  replay_before_step(run.frame);
  ++run.frame;
  char line[64];
  std::snprintf(line, sizeof line, "---\nGAME:FRAME: Doing Frame %d", run.frame);
  debug_log.write_line(line, -1);
  run.key_result = game_board.handle_keys();
  debug_log.write_line("GAME:PLANSZA:MOVE SNAKE:", run.key_result);
  run.step_result = game_board.step();
  debug_log.write_line("GAME:PLANSZA:CHECK:", run.step_result);
  --pending_ticks;
}

bool work_off_pending_ticks(GameRun& run) {
  bool stepped = false;
  while (pending_ticks > 0 && !replay_finished()) {
    do_one_tick(run);
    stepped = true;
    // A dead snake must not be stepped again, and ESC ends the game too.
    if (run.key_result == GAME_QUIT || run.step_result == GAME_QUIT || window_closing()) break;
  }
  return stepped;
}

void wait_for_tick() {
  // Keys wait in the buffer for the next tick, so they are no reason to wake.
  while (pending_ticks <= 0 && !window_closing() && !window_events.focus_lost) wake_wait_not_for_keys();
}

bool stalled(const GameRun& run) {
  using namespace std::chrono;
  const int steps_per_limit = steps_per_second(game_board.speed) * static_cast<int>(kStallLimit.count());
  const auto step_time =
      duration_cast<steady_clock::duration>(duration<double>(1.0 / steps_per_second(game_board.speed)));
  return pending_ticks > steps_per_limit || steady_clock::now() - run.last_pass_end > kStallLimit + step_time;
}

void write_stall_line(int dropped) {
  char line[64];
  std::snprintf(line, sizeof line, "GAME:STALL: %d missed steps dropped", dropped);
  debug_log.write_line(line, -1);
}

void pause_after_stall(GameRun& run) {
  const int dropped = pending_ticks.load();  // the timer may add one meanwhile
  write_stall_line(dropped);
  replay_note_pause(run.frame, kReplayStallPause, dropped);
  pending_ticks = 0;
  game_board.pause();
  // The timer may still have been owed steps when the pause began.
  pending_ticks = 0;
  run.picture_stale = true;
}

// The time the display switches took since the last pass is no time the
// game was stopped in, unless the process was stopped meanwhile: a stop
// during a switch makes the switch last as long, and a stop that outlasts
// the stall limit is a stall whatever it fell in.
void leave_out_display_switches(GameRun& run) {
  const auto switched = display_switch_time();
  const unsigned continued = continues_so_far();
  if (continued == run.continues_seen) run.last_pass_end += switched - run.switch_time_seen;
  run.switch_time_seen = switched;
  run.continues_seen = continued;
}

bool play_one_pass(GameRun& run, RenderStep render) {
  leave_out_display_switches(run);
  if (stalled(run)) pause_after_stall(run);
  if (work_off_pending_ticks(run)) run.picture_stale = true;
  if (run.picture_stale) {
    render();
    run.picture_stale = false;
  }
  // The player has gone to another window: pause over the board just drawn.
  if (focus_lost_since_asked()) {
    replay_note_pause(run.frame, kReplayFocusPause, 0);
    game_board.pause();
    // The pause screen covered the board: it comes back at once, as after
    // P's own pause, not with the next step.
    render();
  }
  run.last_pass_end = std::chrono::steady_clock::now();
  return run.key_result == GAME_OK && run.step_result == GAME_OK && !window_closing() && !replay_finished();
}

void play_game(GameRun& run, int timer_code, RenderStep render) {
  if (timer_code != TIMER_INSTALLED_OK) return;
  while (play_one_pass(run, render)) wait_for_tick();
}

void end_game_record(const GameRun& run) {
  if (replay_playing()) return;
  replay_stop();
  game_record.score = game_board.score;
  bool over = run.key_result == GAME_QUIT || run.step_result == GAME_QUIT;
  game_record.end = over ? kReplayGameOver : kReplayAbandoned;
}

const Replay& last_game_record() { return game_record; }

void show_game_over_box(int score, const TrueTypeFont* text_font) {
  BITMAP* box = nullptr;
  int line_height = 0;
  BITMAP* picture = display_picture();
  if (text_font && picture) {
    line_height = ttf_get_font_height(text_font);
    box = create_bitmap(ttf_text_length(text_font, "Press Space"), 3 * line_height + 10);
  }
  if (!box) {
    debug_log.write_line("GRAPHICS: GameOver bitmap not created!", -1);
    return;
  }
  clear_bitmap(box);
  int red = makecol(255, 0, 0);
  int centre = box->w / 2;
  ttf_textout_centre_aa(box, text_font, "Game Over", centre, 0, red);
  ttf_textprintf_centre_aa(box, text_font, centre, line_height, red, "Score : %d", score);
  ttf_textout_centre_aa(box, text_font, "Press Space", centre, 2 * line_height, red);
  draw_sprite(picture, box, kPictureCentreX - box->w / 2, kPictureCentreY - box->h / 2);
  destroy_bitmap(box);
  display_present();
}

void wait_for_space() { wait_for_key(KEY_SPACE); }

void remove_game_timer() {
  remove_int(game_tick);
  timer_installed = false;
  timer_held = false;
}

void hold_game_timer() {
  if (!timer_installed || timer_held) return;
  remove_int(game_tick);
  timer_held = true;
}

void release_game_timer() {
  if (!timer_held) return;
  timer_held = false;
  if (install_int_ex(game_tick, game_timer_period(game_board.speed)) != 0) timer_installed = false;
}

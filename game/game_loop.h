// The timed game: the timer that paces the snake, the loop that turns its
// ticks into steps and frames, and the game-over box.
#pragma once

#include <atomic>
#include <chrono>

#include "game/replay.h"
#include "platform/display_switch.h"
#include "platform/signals.h"

struct TrueTypeFont;

// Timer ticks not yet turned into steps; the timer thread adds, the game
// loop takes away.
extern std::atomic<int> pending_ticks;

// The timer callback: counts one tick while the board runs, nothing while
// the pause screen is up or the display is being switched.
void game_tick();

// ---- The steps of one game, in the order a game takes them ----
// (app/program_flow plays a new game with them, app/replay_commands shows a
// recorded one.)

// What the ticks of one game have come to so far.
struct GameRun {
  int key_result = 0;         // GAME_OK or GAME_QUIT of the last handle_keys
  int step_result = 0;        // GAME_OK or GAME_QUIT of the last step
  int frame = 0;              // ticks done in this game
  bool picture_stale = true;  // the screen does not show the board as it is
  // When the last pass ended: a long silence since means the program was
  // stopped (a suspended laptop, Ctrl-Z, a debugger).
  std::chrono::steady_clock::time_point last_pass_end = std::chrono::steady_clock::now();
  // display_switch_time() as the game last saw it: a switch is a pause of
  // its own length, not a stall.
  std::chrono::steady_clock::duration switch_time_seen = display_switch_time();
  // continues_so_far() as the game last saw it: a switch that a stop fell
  // in lasted as long as the stop, and is then no pause of its own.
  unsigned continues_seen = continues_so_far();
};

// More than this much time's worth of missed steps is a stall, not a slow
// drawing: the steps are dropped and the game pauses.
constexpr std::chrono::seconds kStallLimit{1};

// Steps per second at `speed`: speed times 1.5, truncated (at least 1).
int steps_per_second(int speed);
// The timer period for `speed` in ticks of the 1.193181 MHz timer clock.
long game_timer_period(int speed);

// Resets the board and forgets every pending tick and a focus lost before;
// a new GameRun with both results GAME_OK and frame 0. Unless a replay
// plays, the game's recording starts here, before the reset's draws.
GameRun begin_game();
// Installs game_tick at the board's speed and logs the outcome.
// TIMER_INSTALLED_OK or TIMER_NOT_INSTALLED.
int install_game_timer();

// How a pass puts the board on the screen; the game uses the board's render.
using RenderStep = void (*)();
void render_game_board();

// One tick: handle_keys, then step, with their log lines.
void do_one_tick(GameRun& run);
// Works off pending ticks, one tick each, until none is left, the game
// ended in a tick or the window is to close; ticks left over are not done.
// True when at least one tick was done.
bool work_off_pending_ticks(GameRun& run);
// Sleeps until a tick is pending, the window lost the focus or is to close.
void wait_for_tick();
// True when the game has missed more than kStallLimit's worth of steps:
// that many ticks are pending, or that much more than one step's time has
// passed since the last pass ended (the timer's own catch-up after a stop
// may still be arriving).
bool stalled(const GameRun& run);
// The log line of a stall that dropped `dropped` steps.
void write_stall_line(int dropped);
// Drops the missed steps and shows the pause screen until P, as P does.
void pause_after_stall(GameRun& run);
// One pass of the loop: after a stall the pause, then the pending ticks, then one `render` when a tick
// changed the board (or the first pass, or a pause covered it), then the
// pause screen if the window lost the focus since the last pass. True while
// the game goes on and the window stays open.
bool play_one_pass(GameRun& run, RenderStep render);
// Passes until the game ends, sleeping between them until the next tick.
// Without a timer no tick would ever come, so the game ends at once.
void play_game(GameRun& run, int timer_code, RenderStep render);

// Completes the recording of the game `run` played (its score and how it
// ended) and stops it. Nothing while a replay plays.
void end_game_record(const GameRun& run);
// The recording of the game under way or of the last one.
const Replay& last_game_record();

// "Game Over", the score and "Press Space" in red on a black box centred on
// the screen, in `font` (the menus'). Logs and skips the box when it cannot
// be made, a missing font included.
void show_game_over_box(int score, const TrueTypeFont* font);
// Reads keys until SPACE; every other key is dropped.
void wait_for_space();
// Takes game_tick away again once the game is over.
void remove_game_timer();

// While a pause screen waits, game_tick counts nothing; taken away, it also
// wakes nothing: a paused game sleeps. Put back at the board's speed after
// the pause, when it was installed before it (a step's time from then on).
void hold_game_timer();
void release_game_timer();

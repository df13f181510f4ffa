// The timed game: ticks, passes, frames, the timer and the game-over box.
// The passes are driven by setting pending_ticks by hand; one test plays a
// whole game on the real timer.
#include "game/game_loop.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "diag/codes.h"
#include "game/board.h"
#include "platform/wake.h"
#include "platform/window_events.h"
#include "scores/highscore_screen.h"
#include "scores/highscore_table.h"
#include "tests/game/game_fixtures.h"
#include "ttf/ttf.h"
#include "ui/menu.h"

namespace {

// What the board looked like each time a pass drew it.
struct RenderRecord {
  int head_y;
  int pending;
  bool pause_answered;  // P had been given to an open pause
};
std::vector<RenderRecord> renders;
extern std::atomic<bool> pause_answered;

void record_render() { renders.push_back({game_board.head_y, pending_ticks.load(), pause_answered.load()}); }

class GameLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_keybuf();
    renders.clear();
    game_board.speed = 10;
    run = begin_game();
    remove_bottle(game_board);  // the snake's way must stay clear
  }
  void TearDown() override {
    clear_keybuf();
    pending_ticks = 0;
  }

  GameRun run;
  TestSprites sprites{game_board};
};

TEST_F(GameLoop, StepsPerSecondAndTimerPeriodFollowTheSpeed) {
  const int expected_steps[] = {1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19, 21, 22, 24, 25, 27, 28, 30};
  for (int speed = 1; speed <= 20; ++speed) {
    EXPECT_EQ(steps_per_second(speed), expected_steps[speed - 1]) << "speed " << speed;
    EXPECT_EQ(game_timer_period(speed), 1193181 / expected_steps[speed - 1]);
  }
  EXPECT_EQ(game_timer_period(1), 1193181);
  EXPECT_EQ(game_timer_period(10), 79545);
  EXPECT_EQ(game_timer_period(20), 39772);
}

TEST_F(GameLoop, BeginningAGameStartsAfresh) {
  game_board.score = 90;
  game_board.run_state = DISABLED;
  pending_ticks = 7;
  GameRun fresh = begin_game();
  EXPECT_EQ(pending_ticks, 0);
  EXPECT_EQ(game_board.score, 0);
  EXPECT_EQ(game_board.run_state, ENABLED);
  EXPECT_EQ(fresh.key_result, GAME_OK);
  EXPECT_EQ(fresh.step_result, GAME_OK);
  EXPECT_EQ(fresh.frame, 0);
}

TEST_F(GameLoop, TickCountsOnlyWhileTheBoardRuns) {
  pending_ticks = 0;
  game_tick();
  game_tick();
  EXPECT_EQ(pending_ticks, 2);
  game_board.run_state = DISABLED;  // the pause screen is up
  game_tick();
  EXPECT_EQ(pending_ticks, 2);
}

TEST_F(GameLoop, EveryPendingTickIsAStepBeforeTheOneRender) {
  pending_ticks = 2;
  EXPECT_TRUE(play_one_pass(run, record_render));
  ASSERT_EQ(renders.size(), 1u);
  EXPECT_EQ(renders[0].head_y, 10);
  EXPECT_EQ(renders[0].pending, 0);
  EXPECT_EQ(run.frame, 2);

  // Without a tick nothing has changed: the picture is left as it is.
  EXPECT_TRUE(play_one_pass(run, record_render));
  EXPECT_EQ(renders.size(), 1u);
  pending_ticks = 1;
  EXPECT_TRUE(play_one_pass(run, record_render));
  ASSERT_EQ(renders.size(), 2u);
  EXPECT_EQ(renders[1].head_y, 9);
}

TEST_F(GameLoop, TheFirstPassDrawsTheBoardBeforeAnyTick) {
  EXPECT_TRUE(play_one_pass(run, record_render));
  ASSERT_EQ(renders.size(), 1u);
  EXPECT_EQ(renders[0].head_y, 12);
  EXPECT_EQ(run.frame, 0);
}

// What ends the loop's sleep between ticks, arriving from another thread as
// the timer and the window's callbacks do. Should the sleep miss it, a tick
// two seconds later ends it anyway, so that the test fails rather than hangs.
struct Wakening {
  const char* what;
  void (*arrive)();
  bool (*arrived)();
};

const Wakening kWakenings[] = {
    {"a tick", [] { game_tick(); }, [] { return pending_ticks == 1; }},
    {"a close",
     [] {
       window_events.close_requested = true;
       wake_signal();
     },
     [] { return window_events.close_requested.load() && pending_ticks == 0; }},
    {"a lost focus",
     [] {
       window_events.focus_lost = true;
       wake_signal();
     },
     [] { return window_events.focus_lost.load() && pending_ticks == 0; }},
};

TEST_F(GameLoop, BetweenTicksTheLoopSleepsUntilATickOrAWindowEvent) {
  for (const Wakening& wakening : kWakenings) {
    pending_ticks = 0;
    std::atomic<bool> woken{false};
    std::thread other([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      wakening.arrive();
      for (int i = 0; i < 200 && !woken; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!woken) game_tick();  // the rescue
    });
    wait_for_tick();
    EXPECT_TRUE(wakening.arrived()) << wakening.what << " did not end the sleep";
    woken = true;
    other.join();
    window_events.close_requested = false;
    window_events.focus_lost = false;
  }
}

TEST_F(GameLoop, DeathEndsTheTicksOfThePassAtOnce) {
  start_alone(game_board, 1, 5, LEFT, 10);
  pending_ticks = 3;
  EXPECT_FALSE(play_one_pass(run, record_render));
  EXPECT_EQ(run.step_result, GAME_QUIT);
  EXPECT_EQ(run.frame, 1);
  EXPECT_EQ(pending_ticks, 2);
  ASSERT_EQ(renders.size(), 1u) << "the death is drawn once more";
  EXPECT_EQ(game_board.head_x, 0);
}

TEST_F(GameLoop, EscapeStillTakesTheStepOfItsTick) {
  simulate_keypress(KEY_ESC << 8);
  pending_ticks = 3;
  EXPECT_FALSE(play_one_pass(run, record_render));
  EXPECT_EQ(run.key_result, GAME_QUIT);
  EXPECT_EQ(run.step_result, GAME_OK);
  EXPECT_EQ(game_board.head_y, 11);
  EXPECT_EQ(pending_ticks, 2);
  EXPECT_EQ(renders.size(), 1u);
}

// Answers an open pause (the run state DISABLED) with P, losing the focus
// once more just before; a pause that never opens still gets its P after
// half a second, so a test fails rather than hangs.
std::atomic<bool> pause_seen{false};
std::atomic<bool> pause_answered{false};
std::atomic<int> ticks_waited{0};

void answer_open_pause() {
  if (pause_answered) return;
  const bool open = game_board.run_state == DISABLED;
  if (!open && ++ticks_waited < 100) return;
  pause_seen = open;
  window_events.focus_lost = true;
  pause_answered = true;
  simulate_keypress(KEY_P << 8);
}

void answer_the_pause() {
  pause_seen = false;
  pause_answered = false;
  ticks_waited = 0;
  ASSERT_EQ(install_int(answer_open_pause, 5), 0);
}

TEST_F(GameLoop, ALostFocusPausesAfterThePassIsDrawnAsPDoes) {
  window_events.focus_lost = true;
  pending_ticks = 1;
  answer_the_pause();
  EXPECT_TRUE(play_one_pass(run, record_render));
  remove_int(answer_open_pause);
  EXPECT_TRUE(pause_seen);
  ASSERT_EQ(renders.size(), 2u) << "drawn before the pause and again once it ends";
  EXPECT_EQ(run.frame, 1);
  EXPECT_EQ(game_board.run_state, ENABLED);
  // The focus lost again while paused is forgotten: the next pass goes on,
  // with nothing new to draw until a step.
  EXPECT_FALSE(window_events.focus_lost);
  EXPECT_TRUE(play_one_pass(run, record_render));
  EXPECT_EQ(renders.size(), 2u);
  pending_ticks = 1;
  EXPECT_TRUE(play_one_pass(run, record_render));
  EXPECT_EQ(renders.size(), 3u);
}

// Whatever paused the game, P brings the board back in the pass that ends
// the pause: "Paused" never lingers until the next step.
TEST_F(GameLoop, TheBoardIsDrawnAtOnceWhenAnyPauseEnds) {
  struct Case {
    const char* cause;
    void (*start)(GameRun&);
  };
  const Case cases[] = {
      {"a lost focus", [](GameRun&) { window_events.focus_lost = true; }},
      {"P",
       [](GameRun&) {
         simulate_keypress(KEY_P << 8);
         pending_ticks = 1;
       }},
      {"a stall",
       [](GameRun& r) {
         pending_ticks = 1;
         r.last_pass_end -= std::chrono::milliseconds(1200);
       }},
  };
  for (const Case& c : cases) {
    run = begin_game();
    start_alone(game_board, 16, 20, UP, 3);
    clear_keybuf();
    renders.clear();
    EXPECT_TRUE(play_one_pass(run, record_render)) << c.cause;  // the first drawing
    renders.clear();
    c.start(run);
    answer_the_pause();
    EXPECT_TRUE(play_one_pass(run, record_render)) << c.cause;
    remove_int(answer_open_pause);
    EXPECT_TRUE(pause_seen) << c.cause;
    EXPECT_TRUE(!renders.empty() && renders.back().pause_answered)
        << c.cause << ": the board was not drawn after the pause";
    window_events.focus_lost = false;
  }
}

// A stopped program (a suspended laptop, Ctrl-Z) comes back to a pile of
// ticks: more than a second's worth is not played out unseen but dropped,
// behind the pause screen. Fewer are the ordinary catch-up after a slow pass.
TEST_F(GameLoop, MoreThanASecondOfMissedStepsPausesAndDropsThem) {
  struct Case {
    int pending;
    bool pauses;
  };
  const int second = steps_per_second(10);
  for (Case c : {Case{second + 1, true}, Case{60, true}, Case{second, false}}) {
    run = begin_game();
    start_alone(game_board, 16, 20, UP, 3);  // room for a second's worth of steps up the field
    LogCapture log;
    pending_ticks = c.pending;
    answer_the_pause();
    EXPECT_TRUE(play_one_pass(run, record_render));
    remove_int(answer_open_pause);
    EXPECT_EQ(pause_seen, c.pauses) << c.pending << " pending";
    EXPECT_EQ(run.frame, c.pauses ? 0 : c.pending) << c.pending << " pending";
    EXPECT_EQ(pending_ticks, 0);
    const std::vector<std::string> lines = log.lines();
    const std::string dropped = "GAME:STALL: " + std::to_string(c.pending) + " missed steps dropped";
    EXPECT_EQ(!lines.empty() && lines[0] == dropped, c.pauses) << c.pending << " pending";
  }
}

TEST_F(GameLoop, ASilenceOfOverASecondSinceTheLastPassIsAStallToo) {
  // The timer's own catch-up after a stop may still be arriving: only one
  // tick is there yet, but the clock says a second and more went by.
  pending_ticks = 1;
  run.last_pass_end -= std::chrono::milliseconds(1200);
  answer_the_pause();
  EXPECT_TRUE(play_one_pass(run, record_render));
  remove_int(answer_open_pause);
  EXPECT_TRUE(pause_seen);
  EXPECT_EQ(run.frame, 0);
  EXPECT_EQ(renders.size(), 1u) << "the board is drawn again after the pause";
  // A pass soon after is an ordinary one.
  pending_ticks = 1;
  EXPECT_TRUE(play_one_pass(run, record_render));
  EXPECT_EQ(run.frame, 1);
}

// A display switch counts no step and is no stall however long it takes;
// a stop of the process that fell in it is (SIGCONT says there was one).
TEST_F(GameLoop, ASwitchIsNoStallButAStopDuringOneIs) {
  count_continues();
  struct Case {
    std::chrono::milliseconds switched;
    bool stopped;
    bool pauses;
  };
  using std::chrono::milliseconds;
  for (Case c : {Case{milliseconds(1500), false, false}, Case{milliseconds(1500), true, true},
                 Case{milliseconds(0), true, true}}) {
    run = begin_game();
    start_alone(game_board, 16, 20, UP, 3);
    pending_ticks = 1;
    run.last_pass_end -= milliseconds(1500);
    run.switch_time_seen -= c.switched;  // as if a switch of that length had ended since the last pass
    if (c.stopped) raise(SIGCONT);
    answer_the_pause();
    EXPECT_TRUE(play_one_pass(run, record_render));
    remove_int(answer_open_pause);
    EXPECT_EQ(pause_seen, c.pauses) << c.switched.count() << " ms switched, stopped " << c.stopped;
    EXPECT_EQ(run.frame, c.pauses ? 0 : 1) << c.switched.count() << " ms switched, stopped " << c.stopped;
  }
}

TEST_F(GameLoop, AFocusLostBeforeTheGameIsForgotten) {
  window_events.focus_lost = true;
  run = begin_game();
  EXPECT_FALSE(window_events.focus_lost);
}

TEST_F(GameLoop, AClosedWindowEndsThePassesAndTheTicks) {
  window_events.close_requested = true;
  pending_ticks = 3;
  EXPECT_FALSE(play_one_pass(run, record_render));
  EXPECT_EQ(run.frame, 1) << "no tick after the one under way";
  EXPECT_EQ(run.key_result, GAME_OK);
  EXPECT_EQ(run.step_result, GAME_OK);
  window_events.close_requested = false;
}

// Each pass lets one more tick arrive, as a steady timer would.
void tick_after_render() {
  record_render();
  ++pending_ticks;
}

TEST_F(GameLoop, GamePlaysUntilTheSnakeHitsTheWall) {
  play_game(run, TIMER_INSTALLED_OK, tick_after_render);
  EXPECT_EQ(run.step_result, GAME_QUIT);
  EXPECT_EQ(run.frame, 12);  // from row 12 up into the wall at row 0
  EXPECT_EQ(game_board.head_y, 0);
  EXPECT_EQ(renders.size(), 13u);
}

// Should the game wait for ticks that never come, this ends it anyway so
// that the test fails instead of hanging.
void end_a_hanging_game() {
  record_render();
  simulate_keypress(KEY_ESC << 8);
  ++pending_ticks;
}

TEST_F(GameLoop, WithoutATimerTheGameEndsAtOnce) {
  play_game(run, TIMER_NOT_INSTALLED, end_a_hanging_game);
  EXPECT_TRUE(renders.empty());
  EXPECT_EQ(run.frame, 0);
  EXPECT_EQ(game_board.head_y, 12);
}

TEST_F(GameLoop, OneTickLogsFrameMoveStepAndCheckInOrder) {
  LogCapture log;
  pending_ticks = 1;
  play_one_pass(run, record_render);
  std::vector<std::string> lines = log.lines();
  ASSERT_EQ(lines.size(), 8u + kBoardRows);
  EXPECT_EQ(lines[0], "---");
  EXPECT_EQ(lines[1], "GAME:FRAME: Doing Frame 1");
  EXPECT_EQ(lines[2], "GAME:PLANSZA:MOVE SNAKE: GAME_OK");
  EXPECT_EQ(lines[3], "GAME:PLANSZA: SnakeVector: UP");
  EXPECT_EQ(lines[4], "GAME:PLANSZA: SnakeHead is at:  NONE");
  EXPECT_EQ(lines[5], "GAME:PLANSZA: Snake goes forth!");
  EXPECT_EQ(lines[6], "GAME:PLANSZA: Map screenshot");
  EXPECT_EQ(lines.back(), "GAME:PLANSZA:CHECK: GAME_OK");
}

TEST_F(GameLoop, FrameNumbersStartAtOneInEveryGame) {
  LogCapture log;
  pending_ticks = 3;
  play_one_pass(run, record_render);
  run = begin_game();
  remove_bottle(game_board);
  pending_ticks = 1;
  play_one_pass(run, record_render);
  std::vector<std::string> frames;
  for (const std::string& line : log.lines()) {
    if (line.rfind("GAME:FRAME:", 0) == 0) frames.push_back(line);
  }
  EXPECT_EQ(frames, (std::vector<std::string>{"GAME:FRAME: Doing Frame 1", "GAME:FRAME: Doing Frame 2",
                                              "GAME:FRAME: Doing Frame 3", "GAME:FRAME: Doing Frame 1"}));
}

TEST_F(GameLoop, InstallingTheTimerIsLogged) {
  LogCapture log;
  EXPECT_EQ(install_game_timer(), TIMER_INSTALLED_OK);
  remove_int(game_tick);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"GAME:Installing Timer: TIMER_INSTALLED_OK"}));
}

// Timer callbacks that only take up the library's timer slots.
template <int N>
void idle_callback() {}

template <int... N>
void install_idle_callbacks(std::integer_sequence<int, N...>, std::vector<void (*)()>& installed) {
  for (void (*callback)() : {idle_callback<N>...}) {
    if (install_int_ex(callback, BPS_TO_TIMER(1)) != 0) return;
    installed.push_back(callback);
  }
}

// The library has a fixed number of timer slots; with all of them taken the
// game's timer cannot be installed, and the log says so.
TEST_F(GameLoop, ATimerThatCannotBeInstalledIsLogged) {
  std::vector<void (*)()> installed;
  install_idle_callbacks(std::make_integer_sequence<int, 64>(), installed);
  ASSERT_LT(installed.size(), 64u) << "the timer slots never ran out";
  LogCapture log;
  const int code = install_game_timer();
  for (void (*callback)() : installed) remove_int(callback);
  remove_int(game_tick);
  EXPECT_EQ(code, TIMER_NOT_INSTALLED);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"GAME:Installing Timer: TIMER_NOT_INSTALLED"}));
}

// ---- Game over -------------------------------------------------------------

TEST_F(GameLoop, OnlySpaceClosesTheGameOverBox) {
  for (int key : {KEY_ESC, KEY_ENTER, KEY_P, KEY_A, KEY_SPACE, KEY_B}) simulate_keypress(key << 8);
  wait_for_space();
  ASSERT_TRUE(keypressed());
  EXPECT_EQ(readkey() >> 8, KEY_B);
}

class GameOverBox : public GameLoop {
 protected:
  void SetUp() override {
    GameLoop::SetUp();
    menu_font = load_test_font(20);
    ASSERT_NE(menu_font, nullptr);
    main_menu.text_font = menu_font;
    ttf_text_mode(-1);
    clear_to_color(screen, grey());
  }
  void TearDown() override {
    main_menu.text_font = nullptr;
    ttf_destroy_font(menu_font);
    GameLoop::TearDown();
  }
  static int grey() { return makecol(64, 64, 64); }

  TrueTypeFont* menu_font = nullptr;
};

TEST_F(GameOverBox, IsABlackBoxWithThreeRedLinesCentredOnTheScreen) {
  show_game_over_box(1234, main_menu.text_font);
  int w = ttf_text_length(menu_font, "Press Space");
  int h = 3 * 20 + 10;
  int left = 320 - w / 2;
  int top = 240 - h / 2;
  for (int x : {left, left + w - 1}) {
    for (int y : {top, top + h - 1}) EXPECT_EQ(getpixel(screen, x, y), 0) << x << ", " << y;
  }
  EXPECT_EQ(getpixel(screen, left - 1, top), grey());
  EXPECT_EQ(getpixel(screen, left + w, top), grey());
  EXPECT_EQ(getpixel(screen, left, top - 1), grey());
  EXPECT_EQ(getpixel(screen, left, top + h), grey());
  for (int line = 0; line < 3; ++line) {
    EXPECT_GT(red_pixels(left, left + w, top + 20 * line, top + 20 * (line + 1)), 40) << "line " << line;
  }
}

TEST_F(GameOverBox, WithoutAFontTheBoxIsSkippedAndLogged) {
  main_menu.text_font = nullptr;
  LogCapture log;
  show_game_over_box(10, main_menu.text_font);
  EXPECT_EQ(red_pixels(0, 640, 0, 480), 0);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"GRAPHICS: GameOver bitmap not created!"}));
}

// A score below the whole table: the hand-off writes its line with place 50
// and returns at once, with no table drawn and no key read.
TEST_F(GameOverBox, AScoreThatPlacesNowhereShowsNoTable) {
  LogCapture log;
  HighScoreTable full;
  for (int i = 0; i < kHighScoreEntries; ++i) {
    std::snprintf(full.entries[i].name, kNameBytes, "player %c", '0' + i);
    full.entries[i].score = 1000 - 100 * i;
  }
  ASSERT_EQ(full.save_file(), HS_FILE_OK);
  highscore_table.text_font = menu_font;
  simulate_keypress(KEY_SPACE << 8);
  pass_to_highscores(50);
  highscore_table.text_font = nullptr;
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"GAME:HIGHSCORE: Passed to highscores with 50 points, got 50 place"}));
  EXPECT_EQ(red_pixels(0, 640, 0, 480), 0) << "the table was drawn";
  ASSERT_TRUE(keypressed()) << "a key was read";
  EXPECT_EQ(readkey() >> 8, KEY_SPACE);
}

}  // namespace

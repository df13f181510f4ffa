// Recording a game and checking its replay: the recording changes nothing of
// the game, and a check plays the recorded game again exactly, refusing a
// replay whose keys, draws or claims do not fit.
#include "game/replay_check.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "diag/codes.h"
#include "game/board.h"
#include "game/game_loop.h"
#include "game/replay_session.h"
#include "tests/game/game_fixtures.h"

namespace {

// Plays real games on the shared game_board with simulated keys, keeps each game's record, final
// cells and score, and hands the record, or an altered copy of it, to check_replay. The check
// plays on that same board, so a test that compares boards must copy the cells after the play and
// read the board again after the check. The pilot chooses a key from the board as it stands before
// a step, which is why keys are worked out during play. The fixture restores the speed and
// obstacles settings and stops a recording that a test left running.
std::vector<BoardCell> cells_of(const GameBoard& board) {
  return std::vector<BoardCell>(board.cells, board.cells + kCellCount);
}

// Only the length of `a` bounds the loop, so `b` must be at least as long; the callers here pass
// whole boards of kCellCount cells.
bool same_cells(const std::vector<BoardCell>& a, const std::vector<BoardCell>& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].direction != b[i].direction || a[i].life != b[i].life ||
        a[i].frame != b[i].frame)
      return false;
  }
  return true;
}

// Negative, because 0 already stands for a step without a key.
constexpr int kSteer = -1;  // in a list of keys: the arrow that leads to the bottle

// A heading is the index into this table, so the order must follow the values of RIGHT, LEFT, UP
// and DOWN; dx and dy in safe_heading rely on the same order.
int scan_code_of(int heading) {
  const int codes[] = {KEY_RIGHT, KEY_LEFT, KEY_UP, KEY_DOWN};
  return codes[heading];
}

// Looks one cell ahead only, so the pilot can still steer into a dead end. There is no bounds
// check here: the head must not stand on the edge of the grid, which holds because play_recorded
// stops at the death.
bool safe_heading(int heading) {
  const int dx[] = {1, -1, 0, 0};
  const int dy[] = {0, 0, -1, 1};
  int kind = game_board.cell(game_board.head_x + dx[heading], game_board.head_y + dy[heading]).kind;
  return kind == NONE || kind == BONUS;
}

// A greedy pilot: towards the bottle, round what is in the way.
int steering_key() {
  // Starting from the head's own cell gives the choice below a defined target even if no bottle is
  // found.
  int bx = game_board.head_x;
  int by = game_board.head_y;
  for (int x = 0; x < kBoardColumns; ++x) {
    for (int y = 0; y < kBoardRows; ++y) {
      if (game_board.cell(x, y).kind != BONUS) continue;
      bx = x;
      by = y;
    }
  }
  // Rows grow downwards. With the head at (10, 5) and the bottle at (14, 3), across is RIGHT and
  // along is UP; first is RIGHT, since the column is settled before the row.
  int across = bx > game_board.head_x ? RIGHT : LEFT;
  int along = by > game_board.head_y ? DOWN : UP;
  int first = bx != game_board.head_x ? across : along;
  // The wanted turn comes first, then the other axis, then whatever is free; a heading listed
  // twice is merely tested twice.
  for (int heading : {first, along, across, RIGHT, LEFT, UP, DOWN}) {
    if (safe_heading(heading)) return scan_code_of(heading);
  }
  // Boxed in on all four sides: no key is pressed, and the snake runs on to its death.
  return 0;
}

// The closing Esc ends a game that the pilot survives, so a steered game does not run out of keys
// and count as abandoned.
std::vector<int> steered_keys(int steps) {
  std::vector<int> keys(steps, kSteer);
  keys.push_back(KEY_ESC);
  return keys;
}

// A steered game: before each step the scan code of `keys` at that step is
// pressed (0 presses nothing). Plays until the game ends or the keys run out.
struct PlayedGame {
  Replay record;
  std::vector<BoardCell> final_cells;
  int score = 0;
  int steps = 0;
};

PlayedGame play_recorded(unsigned seed, int speed, int obstacles, const std::vector<int>& keys) {
  clear_keybuf();
  // Seed and settings must be in place before begin_game, which draws the first board from them.
  std::srand(seed);
  game_board.speed = speed;
  game_board.obstacles = obstacles;
  GameRun run = begin_game();
  for (int key : keys) {
    if (key == kSteer) key = steering_key();
    // Allegro keeps the scan code in the high byte of a key value, the character in the low one.
    if (key != 0) simulate_keypress(key << 8);
    // Exactly one step is made due by hand, so the nth key of the list belongs to the nth step
    // whatever the timer does.
    pending_ticks = 1;
    do_one_tick(run);
    // Esc shows in key_result and a death in step_result; either one leaves the remaining keys
    // unpressed.
    if (run.key_result == GAME_QUIT || run.step_result == GAME_QUIT) break;
  }
  pending_ticks = 0;
  // Must come before last_game_record is read. A game still alive here is recorded as abandoned.
  end_game_record(run);
  clear_keybuf();
  return {last_game_record(), cells_of(game_board), game_board.score, run.frame};
}

class ReplayCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_speed = game_board.speed;
    saved_obstacles = game_board.obstacles;
  }
  void TearDown() override {
    // Runs after a failed ASSERT too, so a recording cannot leak into the next test.
    replay_stop();
    clear_keybuf();
    game_board.speed = saved_speed;
    game_board.obstacles = saved_obstacles;
  }
  int saved_speed = 0;
  int saved_obstacles = 0;
};

TEST_F(ReplayCheckTest, RecordingTakesTheSameDrawsInTheSameOrder) {
  for (int obstacles : {0, 1}) {
    game_board.obstacles = obstacles;
    std::srand(99);
    game_board.reset();
    std::vector<BoardCell> unrecorded = cells_of(game_board);
    // The number after the board's draws serves as a fingerprint: one draw more or less while
    // recording would shift it.
    int next_unrecorded = std::rand();

    std::srand(99);
    begin_game();
    EXPECT_TRUE(same_cells(cells_of(game_board), unrecorded)) << "obstacles " << obstacles;
    EXPECT_EQ(std::rand(), next_unrecorded) << "obstacles " << obstacles;
    // begin_game left a recording on; it must end before the next round lays its unrecorded board.
    replay_stop();
  }
}

TEST_F(ReplayCheckTest, AReplayedGameEndsOnTheSameBoardWithTheSameScore) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    for (int obstacles : {0, 1}) {
      PlayedGame game = play_recorded(seed, 12, obstacles, steered_keys(300));
      ASSERT_EQ(game.record.end, kReplayGameOver) << "seed " << seed << " ran out of keys";
      EXPECT_EQ(game.record.score, game.score);
      // A step without a key is recorded as 0, so keys and steps are equal in number.
      EXPECT_EQ(static_cast<int>(game.record.keys.size()), game.steps);

      std::srand(seed + 1000);  // the check must not lean on the library's generator
      ReplayCheck check = check_replay(game.record);
      EXPECT_EQ(check.fault, nullptr) << "seed " << seed << ": " << check.fault;
      EXPECT_EQ(check.score, game.score);
      EXPECT_EQ(check.steps, game.steps);
      EXPECT_TRUE(same_cells(cells_of(game_board), game.final_cells)) << "seed " << seed;
    }
  }
}

// A bottle adds the speed to the score, so 36 points at speed 12 take three bottles.
TEST_F(ReplayCheckTest, TheRecordedGamesEatBottles) {
  // Without bottles eaten, the draws after the first board would go untested.
  for (unsigned seed = 1; seed <= 5; ++seed)
    EXPECT_GE(play_recorded(seed, 12, 1, steered_keys(300)).score, 36);
}

TEST_F(ReplayCheckTest, AnAbandonedGameChecksAsUnderWayAtItsLastStep) {
  // Four steps and no Esc: the keys run out while the snake is alive.
  PlayedGame game = play_recorded(8, 5, 0, {0, 0, KEY_LEFT, 0});
  ASSERT_EQ(game.record.end, kReplayAbandoned);
  ReplayCheck check = check_replay(game.record);
  EXPECT_EQ(check.fault, nullptr);
  EXPECT_EQ(check.steps, 4);

  Replay claimed_over = game.record;
  claimed_over.end = kReplayGameOver;
  EXPECT_STREQ(check_replay(claimed_over).fault, "the game is still under way after the last recorded step");
}

TEST_F(ReplayCheckTest, EscEndsTheRecordedGameAndAPauseByPDoesNotWaitInTheCheck) {
  // Esc is the fourth key, so KEY_UP is never pressed and the game has four steps.
  PlayedGame game = play_recorded(9, 10, 1, {0, KEY_A, KEY_RIGHT, KEY_ESC, KEY_UP});
  ASSERT_EQ(game.steps, 4);
  EXPECT_EQ(game.record.keys, (std::vector<uint8_t>{0, KEY_A, KEY_RIGHT, KEY_ESC}));
  EXPECT_EQ(game.record.end, kReplayGameOver);
  // A game waits for the second P; its recording holds the first as the key
  // of its step, and the check goes straight on.
  Replay paused = game.record;
  // KEY_A did not turn the snake and neither does KEY_P, so the course, the draws and the score
  // still fit the record.
  paused.keys[1] = KEY_P;
  ReplayCheck check = check_replay(paused);
  EXPECT_EQ(check.fault, nullptr);
  EXPECT_EQ(check.steps, 4);
}

TEST_F(ReplayCheckTest, ReplaysThatDoNotFitTheirGameAreRefused) {
  PlayedGame game = play_recorded(4, 12, 1, steered_keys(300));
  ASSERT_GT(game.steps, 20);
  struct Case {
    const char* what;
    void (*change)(Replay&);
    const char* fault;
  };
  const Case cases[] = {
      {"claimed score + 1", [](Replay& r) { r.score += 1; }, "the claimed score is not the game's score"},
      {"a draw short", [](Replay& r) { r.draws.pop_back(); },
       "the replay has fewer random draws than its game takes"},
      {"no draws at all", [](Replay& r) { r.draws.clear(); },
       "the replay has fewer random draws than its game takes"},
      {"a draw more", [](Replay& r) { r.draws.push_back(5); },
       "the replay has more random draws than its game takes"},
      {"a step more", [](Replay& r) { r.keys.push_back(0); }, "the game ends before the last recorded step"},
      {"a step less", [](Replay& r) { r.keys.pop_back(); },
       "the game is still under way after the last recorded step"},
      {"claimed abandoned", [](Replay& r) { r.end = kReplayAbandoned; },
       "the game ends where the replay says it was abandoned"},
  };
  for (const Case& c : cases) {
    // A new copy for each case, so that a replay carries one lie at a time.
    Replay changed = game.record;
    c.change(changed);
    ReplayCheck check = check_replay(changed);
    EXPECT_STREQ(check.fault, c.fault) << c.what;
  }
}

TEST_F(ReplayCheckTest, OneChangedKeyGivesAnotherCourse) {
  PlayedGame game = play_recorded(4, 12, 0, steered_keys(300));
  Replay changed = game.record;
  // Picks a key that surely differs from the recorded one: UP becomes LEFT, anything else becomes
  // UP.
  changed.keys[3] = changed.keys[3] == KEY_UP ? KEY_LEFT : KEY_UP;
  ReplayCheck check = check_replay(changed);
  // Which fault is met first depends on where the new course leads, so only its presence is
  // tested.
  EXPECT_NE(check.fault, nullptr);
  EXPECT_FALSE(same_cells(cells_of(game_board), game.final_cells));
}

TEST_F(ReplayCheckTest, ARecordedStallIsLoggedBeforeTheStepAfterIt) {
  PlayedGame game = play_recorded(6, 10, 0, {0, 0, 0, 0});
  Replay stalled = game.record;
  // The stall after step 2 must be logged between frames 2 and 3; the focus pause after step 3
  // adds no STALL line.
  stalled.pauses = {{2, kReplayStallPause, 17}, {3, kReplayFocusPause, 0}};
  LogCapture log;
  ASSERT_EQ(check_replay(stalled).fault, nullptr);
  std::vector<std::string> lines = log.lines();
  std::vector<std::string> marks;
  for (const std::string& line : lines) {
    if (line.find("Doing Frame") != std::string::npos || line.find("STALL") != std::string::npos)
      marks.push_back(line);
  }
  EXPECT_EQ(marks, (std::vector<std::string>{"GAME:FRAME: Doing Frame 1", "GAME:FRAME: Doing Frame 2",
                                             "GAME:STALL: 17 missed steps dropped",
                                             "GAME:FRAME: Doing Frame 3", "GAME:FRAME: Doing Frame 4"}));
}

TEST_F(ReplayCheckTest, ARecordingPastItsBoundsStopsAndIsMarked) {
  Replay record;
  replay_start_recording(&record, 10, 0, 0);
  // Fills the list exactly to its bound, which is still allowed; the next pause is the one that is
  // dropped and sets the mark.
  for (uint32_t i = 0; i < kMaxReplayPauses; ++i) replay_note_pause(0, kReplayFocusPause, 0);
  EXPECT_FALSE(record.overflowed);
  replay_note_pause(0, kReplayFocusPause, 0);
  EXPECT_TRUE(record.overflowed);
  EXPECT_EQ(record.pauses.size(), kMaxReplayPauses);
  game_random_draw();  // no longer recorded
  EXPECT_TRUE(record.draws.empty());
}

}  // namespace

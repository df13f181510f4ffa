// A save that is cut off by the process being killed leaves the old table or
// the new one, never a mix and never a short file. A helper saves two tables
// in turn, as fast as it can, and is killed at random moments.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "tests/scores/save_loop_tables.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kKills = 150;
constexpr int kLongestRunMicroseconds = 20000;
constexpr int kMostSavesFirst = 3;

// The helper, saving: its process and the pipe on which it reports each
// finished save.
struct SaveLoop {
  pid_t pid = -1;
  int saves = -1;
};

// Starts the helper and returns once it is about to save (it says so with a
// byte on its standard output); a pid of -1 when it could not be started.
SaveLoop start_save_loop(const std::string& folder) {
  SaveLoop loop;
  int ready[2];
  if (pipe(ready) != 0) return loop;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, ready[0]);
  const char* argv[] = {BRAMWICK_SAVE_LOOP_HELPER, folder.c_str(), nullptr};
  if (posix_spawn(&loop.pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) {
    loop.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  close(ready[1]);
  char byte = 0;
  if (loop.pid > 0 && read(ready[0], &byte, 1) != 1) {
    kill(loop.pid, SIGKILL);
    waitpid(loop.pid, nullptr, 0);
    loop.pid = -1;
  }
  if (loop.pid > 0) {
    loop.saves = ready[0];
  } else {
    close(ready[0]);
  }
  return loop;
}

// Returns once the helper has finished `count` saves.
void wait_for_saves(const SaveLoop& loop, int count) {
  char byte = 0;
  for (int done = 0; done < count && read(loop.saves, &byte, 1) == 1;) ++done;
}

TEST(KillDuringSave, FileHoldsOneWholeTableAfterEveryKill) {
  TempWorkDir dir;
  HighScoreTable table;
  fill_save_loop_table(table, 0);
  ASSERT_EQ(table.save_file(), HS_FILE_OK);
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> run_time(0, kLongestRunMicroseconds);
  std::uniform_int_distribution<int> saves_first(0, kMostSavesFirst);
  int seen[2] = {0, 0};
  for (int kill_round = 0; kill_round < kKills; ++kill_round) {
    SaveLoop loop = start_save_loop(dir.path());
    ASSERT_GT(loop.pid, 0);
    // On a busy machine the helper may get no processor time before a kill
    // timed by the clock alone, and only the first table would ever be
    // seen; so a kill may first wait for saves the helper finished.
    wait_for_saves(loop, saves_first(random));
    std::this_thread::sleep_for(std::chrono::microseconds(run_time(random)));
    kill(loop.pid, SIGKILL);
    close(loop.saves);
    int status = 0;
    ASSERT_EQ(waitpid(loop.pid, &status, 0), loop.pid);
    // A loop that stopped on its own (a failed save) would not be cut off.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save loop ended with status " << status;
    HighScoreTable reread;
    ASSERT_EQ(reread.load_file(), HS_FILE_OK) << "after kill " << kill_round;
    EXPECT_EQ(dir.read("Data/BramHS.dat").size(), 200u);
    int which = which_save_loop_table(reread);
    ASSERT_NE(which, -1) << "a mixed table after kill " << kill_round;
    ++seen[which];
  }
  // Kills landed while both tables were being written.
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
}

}  // namespace

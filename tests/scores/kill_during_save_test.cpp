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

// Starts the helper and returns once it is about to save (it says so with a
// byte on its standard output); -1 when it could not be started.
pid_t start_save_loop(const std::string& folder) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, ready[0]);
  const char* argv[] = {BRAMWICK_SAVE_LOOP_HELPER, folder.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(ready[1]);
  char byte = 0;
  if (pid > 0 && read(ready[0], &byte, 1) != 1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  close(ready[0]);
  return pid;
}

TEST(KillDuringSave, FileHoldsOneWholeTableAfterEveryKill) {
  TempWorkDir dir;
  HighScoreTable table;
  fill_save_loop_table(table, 0);
  ASSERT_EQ(table.save_file(), HS_FILE_OK);
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> run_time(0, kLongestRunMicroseconds);
  int seen[2] = {0, 0};
  for (int kill_round = 0; kill_round < kKills; ++kill_round) {
    pid_t pid = start_save_loop(dir.path());
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(run_time(random)));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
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

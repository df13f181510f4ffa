// Copies of the game sharing one table take turns at it: a save or a load
// waits while another save holds the table, and the one that waited works on
// the table as that save left it.
#include "scores/highscore_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "diag/codes.h"
#include "scores/highscore_table.h"
#include "tests/scores/score_test_support.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

const char kTablePath[] = "Data/BramHS.dat";
// Long enough for a save that does not wait to have finished.
constexpr milliseconds kWhileHeld{300};

// The file bytes of a table whose names are `prefix` and the place, and
// whose scores fall from `top` by `step`.
std::string table_bytes(const std::string& prefix, int top, int step) {
  std::string plain;
  for (int i = 0; i < kHighScoreEntries; ++i)
    plain += record_bytes(prefix + std::to_string(i), top - step * i);
  return xor_with_password(plain);
}

// The table as another copy of the game leaves it: written beside and
// renamed over, whatever is held.
void replace_table_as_another_save(const std::string& bytes) {
  write_plain_file("Data/other-save.tmp", bytes);
  ASSERT_EQ(std::rename("Data/other-save.tmp", kTablePath), 0);
}

// Holds the table's lock as a save in another copy of the game does.
class HeldByAnotherSave {
 public:
  HeldByAnotherSave() : fd_(open(kTablePath, O_RDWR | O_CLOEXEC)) {
    held_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~HeldByAnotherSave() { let_go(); }
  bool held() const { return held_; }
  void let_go() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool held_ = false;
};

TEST(HighScoreLock, SavesAndLoadsWaitForTheHolderAndUseWhatItLeft) {
  TempWorkDir dir;
  write_plain_file(kTablePath, table_bytes("old", 1000, 1));
  HighScoreTable saver, reader;
  ASSERT_EQ(saver.load_file(), HS_FILE_OK);
  std::atomic<int> saved{-1}, loaded{-1};
  HeldByAnotherSave other;
  ASSERT_TRUE(other.held());
  std::thread save([&] { saved = saver.save_entry(named_entry("late", 996)); });
  std::thread load([&] { loaded = reader.load_file(); });
  std::this_thread::sleep_for(kWhileHeld);
  EXPECT_EQ(saved, -1) << "the save did not wait for the table";
  EXPECT_EQ(loaded, -1) << "the load did not wait for the table";
  EXPECT_EQ(dir.read(kTablePath), table_bytes("old", 1000, 1));
  replace_table_as_another_save(table_bytes("new", 999, 2));  // 999, 997, 995, ...
  other.let_go();
  save.join();
  load.join();
  EXPECT_EQ(saved, HS_FILE_OK);
  EXPECT_EQ(loaded, HS_FILE_OK);
  EXPECT_EQ(name_of(reader.entries[0]), "new0") << "the load read the table as the other save left it";
  HighScoreTable on_disk;
  ASSERT_EQ(on_disk.load_file(), HS_FILE_OK);
  const char* expected[kHighScoreEntries] = {"new0", "new1", "late", "new2", "new3",
                                             "new4", "new5", "new6", "new7", "new8"};
  for (int i = 0; i < kHighScoreEntries; ++i) {
    EXPECT_EQ(name_of(on_disk.entries[i]), expected[i]) << i;
    EXPECT_EQ(name_of(saver.entries[i]), expected[i]) << "the saver's table " << i;
  }
}

// A table locked by something that never lets go (a stopped copy of the
// game, or anyone holding the lock on purpose) makes loads and saves fail
// after a few seconds; the game does not hang on it.
TEST(HighScoreLock, ALockNeverLetGoFailsInsteadOfHanging) {
  TempWorkDir dir;
  write_plain_file(kTablePath, table_bytes("old", 1000, 1));
  HeldByAnotherSave other;
  ASSERT_TRUE(other.held());
  HighScoreTable saver, reader;
  fill_falling(reader, 50, 1);
  auto start = steady_clock::now();
  std::atomic<int> saved{-1};
  std::thread save([&] { saved = saver.save_entry(named_entry("late", 996)); });
  int loaded = reader.load_file();
  save.join();
  EXPECT_LT(steady_clock::now() - start, seconds(30));
  EXPECT_EQ(loaded, HS_FILE_NOT_FOUND);
  EXPECT_EQ(reader.entries[0].score, 50) << "the table in memory stays";
  EXPECT_EQ(saved, HS_FILE_NOT_FOUND);
  EXPECT_EQ(name_of(saver.entries[0]), "late") << "the new entry is kept in memory to be shown";
  EXPECT_EQ(dir.read(kTablePath), table_bytes("old", 1000, 1));
  EXPECT_TRUE(packfile_password_cleared());
}

// The replays beside the table are sorted against it while it is held this
// way: a save by another copy waits until they are.
TEST(HighScoreLock, AReadThatHoldsTheTableKeepsSavesOutUntilItReturns) {
  TempWorkDir dir;
  HighScoreTable reader;
  int calls = 0;
  EXPECT_EQ(reader.load_file_holding([&] { ++calls; }), HS_FILE_NOT_FOUND);
  write_plain_file(kTablePath, table_bytes("old", 1000, 1).substr(0, 30));
  EXPECT_EQ(reader.load_file_holding([&] { ++calls; }), HS_FILE_BAD_FORMAT);
  EXPECT_EQ(calls, 0) << "only a table read whole is held";

  write_plain_file(kTablePath, table_bytes("old", 1000, 1));
  bool save_kept_out = false;
  std::string read_by_then;
  EXPECT_EQ(reader.load_file_holding([&] {
    ++calls;
    read_by_then = name_of(reader.entries[9]);
    HeldByAnotherSave other;
    save_kept_out = !other.held();
  }),
            HS_FILE_OK);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(read_by_then, "old9") << "the table is read before it is held for the caller";
  EXPECT_TRUE(save_kept_out);
  HeldByAnotherSave after;
  EXPECT_TRUE(after.held()) << "let go on return";
}

// What a program started now holds open: the targets of its descriptors,
// as its own listing of them shows.
std::string descriptors_of_a_child() {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return "no pipe";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const char* argv[] = {"ls", "-l", "/proc/self/fd/", nullptr};
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, "ls", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string listing;
  char chunk[512];
  for (ssize_t got; (got = read(out[0], chunk, sizeof chunk)) > 0;) listing.append(chunk, got);
  close(out[0]);
  if (spawned == 0) waitpid(pid, nullptr, 0);
  return listing;
}

// A program the game starts (the message box, a helper) while another
// thread reads the table must not take a copy of the table's descriptor
// with it: the lock would go on for as long as that program runs, and every
// save would wait it out and fail.
TEST(HighScoreLock, ProgramsStartedDuringAReadDoNotInheritTheTable) {
  TempWorkDir dir;
  write_plain_file(kTablePath, table_bytes("old", 1000, 1));
  std::atomic<bool> reading{true};
  std::thread reader([&] {
    HighScoreTable table;
    while (reading) table.load_file();
  });
  int inherited = 0;
  for (int i = 0; i < 300; ++i)
    if (descriptors_of_a_child().find("BramHS.dat") != std::string::npos) ++inherited;
  reading = false;
  reader.join();
  EXPECT_EQ(inherited, 0) << "children started while the table was read that held it open";
}

}  // namespace

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "diag/codes.h"
#include "scores/highscore_table.h"
#include "tests/scores/save_loop_tables.h"
#include "tests/scores/score_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

const char kTablePath[] = "Data/BramHS.dat";

class HighScoreFileTest : public ::testing::Test {
 protected:
  // Every file operation must leave the password cleared and no file open.
  void expect_clean_afterwards(int fds_before) {
    EXPECT_TRUE(packfile_password_cleared());
    EXPECT_EQ(open_fd_count(), fds_before);
  }
  // The file as an older build wrote it: the records XORed with the password.
  void write_table_file(const std::string& plain) { write_plain_file(kTablePath, xor_with_password(plain)); }

  TempWorkDir dir;
  HighScoreTable table;
};

std::string falling_records(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += record_bytes("f" + std::to_string(i), 1000 - i);
  return bytes;
}

TEST_F(HighScoreFileTest, PlaceOfRanksAgainstTheTable) {
  struct Case {
    int top, step, score, place;
  } cases[] = {
      {0, 0, 0, 0},     {0, 0, 12345, 0},  // fresh table: everything from 0 up enters first
      {100, 10, 5, 50}, {100, 10, 90, 1},  // equal score ranks above the older one
      {100, 10, 95, 1}, {100, 10, 100, 0},        {100, 10, 101, 0},
      {100, 10, 10, 9}, {90, 10, -1, 50},  // lowest entry 0: a negative score stays out
      {90, 10, 0, 9},   {INT_MAX, 0, INT_MAX, 0}, {-5, 0, INT_MIN, 50},
  };
  for (const Case& c : cases) {
    HighScoreTable fresh;
    fill_falling(fresh, c.top, c.step);
    EXPECT_EQ(fresh.place_of(c.score), c.place)
        << "top " << c.top << " step " << c.step << " score " << c.score;
  }
}

TEST_F(HighScoreFileTest, PlaceOfReadsTheFileFirst) {
  write_table_file(falling_records(kHighScoreEntries));  // 1000 .. 991; the table in memory holds zeros
  EXPECT_EQ(table.place_of(5), 50);
  EXPECT_EQ(table.place_of(995), 5);
  EXPECT_EQ(table.entries[0].score, 1000);
}

TEST_F(HighScoreFileTest, LoadResultsByFileLength) {
  struct Case {
    const char* what;
    int bytes;  // -1: no file at all
    int code;
    int entries_replaced;
  } cases[] = {
      {"missing", -1, HS_FILE_NOT_FOUND, 0},
      {"empty", 0, HS_FILE_BAD_FORMAT, 0},
      {"two records", 40, HS_FILE_BAD_FORMAT, 2},
      {"exact", 200, HS_FILE_OK, 10},
      {"longer", 260, HS_FILE_OK, 10},
  };
  for (const Case& c : cases) {
    unlink(kTablePath);
    if (c.bytes >= 0) write_table_file(falling_records(13).substr(0, c.bytes));
    HighScoreTable loaded;
    fill_falling(loaded, 50, 1);
    int fds = open_fd_count();
    EXPECT_EQ(loaded.load_file(), c.code) << c.what;
    for (int i = 0; i < kHighScoreEntries; ++i) {
      bool replaced = i < c.entries_replaced;
      EXPECT_EQ(loaded.entries[i].score, replaced ? 1000 - i : 50 - i) << c.what << " entry " << i;
      EXPECT_EQ(name_of(loaded.entries[i]), (replaced ? "f" : "p") + std::to_string(i)) << c.what;
    }
    expect_clean_afterwards(fds);
  }
}

TEST_F(HighScoreFileTest, ShortLastRecordReplacesOnlyTheBytesPresent) {
  std::string bytes = record_bytes("whole", 7) + record_bytes("ABCDEFGHIJKLMNO", 0x11223344).substr(0, 18);
  write_table_file(bytes);
  fill_falling(table, 50, 1);
  table.entries[1].score = 0x55667788;
  EXPECT_EQ(table.load_file(), HS_FILE_BAD_FORMAT);
  EXPECT_EQ(name_of(table.entries[0]), "whole");
  EXPECT_EQ(name_of(table.entries[1]), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(static_cast<uint32_t>(table.entries[1].score), 0x55663344u);  // two low bytes from the file
  EXPECT_EQ(table.entries[2].score, 48);
}

TEST_F(HighScoreFileTest, SaveThenLoadGivesTheSameTable) {
  const std::vector<std::pair<std::string, int32_t>> rows = {
      {"Alice", INT32_MAX},
      {"fifteen chars!!", 99},
      {"", 50},
      {"  spaces  ", 1},
      {"x", 0},
      {"Bob", 0},
      {"minus", -1},
      {"\xe9t\xe9", -7},
      {"tab\tin", -1000},
      {"last", INT32_MIN},
  };
  for (int i = 0; i < kHighScoreEntries; ++i) {
    std::memset(table.entries[i].name, 0, kNameBytes);
    std::memcpy(table.entries[i].name, rows[i].first.data(), rows[i].first.size());
    table.entries[i].score = rows[i].second;
  }
  int fds = open_fd_count();
  EXPECT_EQ(table.save_file(), HS_FILE_OK);
  expect_clean_afterwards(fds);

  HighScoreTable loaded;
  EXPECT_EQ(loaded.load_file(), HS_FILE_OK);
  for (int i = 0; i < kHighScoreEntries; ++i) {
    EXPECT_EQ(name_of(loaded.entries[i]), rows[i].first) << i;
    EXPECT_EQ(loaded.entries[i].score, rows[i].second) << i;
  }
}

TEST_F(HighScoreFileTest, FileOnDiskIsTheRecordsXoredWithThePassword) {
  fill_falling(table, 0x01020304, 0x01000000);
  table.entries[9].score = -2;
  std::string expected;
  for (int i = 0; i < kHighScoreEntries; ++i) {
    expected += std::string(table.entries[i].name, kNameBytes);
    expected += record_bytes("", table.entries[i].score).substr(kNameBytes);
  }
  ASSERT_EQ(expected.substr(16, 4), std::string("\x04\x03\x02\x01", 4));  // little-endian
  ASSERT_EQ(expected.substr(196, 4), std::string("\xfe\xff\xff\xff", 4));

  ASSERT_EQ(table.save_file(), HS_FILE_OK);
  EXPECT_EQ(dir.read(kTablePath), xor_with_password(expected));
}

TEST_F(HighScoreFileTest, NameFieldWithoutNulIsCutAtFifteen) {
  std::string bytes = record_bytes("ABCDEFGHIJKLMNOP", 3);  // 16 letters, no NUL
  write_table_file(bytes + falling_records(9));
  ASSERT_EQ(table.load_file(), HS_FILE_OK);
  char text[kNameBytes];
  copy_name_text(table.entries[0], text);
  EXPECT_STREQ(text, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(table.entries[0].score, 3);
  // Saved again unchanged: the file keeps its bytes.
  ASSERT_EQ(table.save_file(), HS_FILE_OK);
  EXPECT_EQ(dir.read(kTablePath), xor_with_password(bytes + falling_records(9)));
}

// Runs the save helper: `rounds` saves in `folder`, as the user nobody when
// `as_nobody`; whole tables, or the entries of `player` when that is a
// letter. Its exit status: 0 when every save succeeded, else the failed
// save's result code; -1 when it could not be run.
int run_saves(const std::string& folder, int rounds, bool as_nobody, char player = 0) {
  std::string count = std::to_string(rounds);
  std::string player_name(1, player);
  std::vector<const char*> argv;
  if (as_nobody) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  argv.insert(argv.end(), {BRAMWICK_SAVE_LOOP_HELPER, folder.c_str(), count.c_str()});
  if (player != 0) argv.push_back(player_name.c_str());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int spawned =
      posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Names in Data other than the ones given: what a save left behind.
std::vector<std::string> data_names() {
  std::vector<std::string> names;
  DIR* folder = opendir("Data");
  if (!folder) return names;
  while (dirent* entry = readdir(folder)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(folder);
  std::sort(names.begin(), names.end());
  return names;
}

// A new result is put into the table as the file holds it at the save, not
// as it was when the screen loaded it; what the file lacks comes from memory.
TEST_F(HighScoreFileTest, SaveEntryMergesIntoTheTableOnDisk) {
  struct Case {
    const char* what;
    int records_on_disk;  // -1: no file
    int score;
    std::vector<std::string> names;  // the table afterwards, on disk and in memory
  } cases[] = {
      {"another copy saved since the table was loaded",
       10,
       995,
       {"f0", "f1", "f2", "f3", "f4", "new", "f5", "f6", "f7", "f8"}},
      {"no file yet", -1, 55, {"p0", "p1", "p2", "p3", "p4", "new", "p5", "p6", "p7", "p8"}},
      {"a file of two records", 2, 85, {"f0", "f1", "new", "p2", "p3", "p4", "p5", "p6", "p7", "p8"}},
      {"the entry no longer ranks", 10, 5, {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9"}},
  };
  for (const Case& c : cases) {
    unlink(kTablePath);
    if (c.records_on_disk >= 0) write_table_file(falling_records(c.records_on_disk));
    HighScoreTable loaded;
    fill_falling(loaded, 100, 10);
    int fds = open_fd_count();
    EXPECT_EQ(loaded.save_entry(named_entry("new", c.score)), HS_FILE_OK) << c.what;
    expect_clean_afterwards(fds);
    HighScoreTable on_disk;
    ASSERT_EQ(on_disk.load_file(), HS_FILE_OK) << c.what;
    for (int i = 0; i < kHighScoreEntries; ++i) {
      EXPECT_EQ(name_of(on_disk.entries[i]), c.names[i]) << c.what << ", place " << i;
      EXPECT_EQ(name_of(loaded.entries[i]), c.names[i]) << c.what << ", in memory, place " << i;
      EXPECT_EQ(on_disk.entries[i].score, loaded.entries[i].score) << c.what << ", place " << i;
    }
    EXPECT_EQ(data_names(), std::vector<std::string>{"BramHS.dat"}) << c.what;
  }
}

// Two copies of the game in one folder: A shows the name entry, B saves Bob
// meanwhile, then A saves Ann. Both stay.
TEST_F(HighScoreFileTest, TwoCopiesSavingOneAfterTheOtherKeepBothEntries) {
  HighScoreTable copy_a, copy_b;
  EXPECT_EQ(copy_a.place_of(10), 0);
  EXPECT_EQ(copy_b.place_of(20), 0);
  ASSERT_EQ(copy_b.save_entry(named_entry("Bob", 20)), HS_FILE_OK);
  ASSERT_EQ(copy_a.save_entry(named_entry("Ann", 10)), HS_FILE_OK);
  HighScoreTable on_disk;
  ASSERT_EQ(on_disk.load_file(), HS_FILE_OK);
  EXPECT_EQ(name_of(on_disk.entries[0]), "Bob");
  EXPECT_EQ(name_of(on_disk.entries[1]), "Ann");
  EXPECT_EQ(on_disk.entries[2].score, 0);
  EXPECT_EQ(name_of(copy_a.entries[0]), "Bob") << "A's screen shows the merged table";
}

bool is_falling_record(const HighScoreEntry& entry) {
  int index = -1;
  return std::sscanf(entry.name, "f%d", &index) == 1 && index >= 0 && index < kHighScoreEntries &&
         name_of(entry) == "f" + std::to_string(index) && entry.score == 1000 - index;
}

HighScoreEntry falling_record(int index) {
  return named_entry(("f" + std::to_string(index)).c_str(), 1000 - index);
}

// Every entry that the save helpers of `players` write in `rounds` rounds.
std::vector<HighScoreEntry> all_entries(const std::string& players, int rounds) {
  std::vector<HighScoreEntry> all;
  for (char player : players)
    for (int round = 0; round < rounds; ++round) all.push_back(save_loop_entry(player, round));
  return all;
}

// The file holds the ten best of `all` (whose scores all differ), best first.
void expect_best_ten(std::vector<HighScoreEntry> all) {
  std::sort(all.begin(), all.end(),
            [](const HighScoreEntry& a, const HighScoreEntry& b) { return a.score > b.score; });
  HighScoreTable saved;
  ASSERT_EQ(saved.load_file(), HS_FILE_OK);
  for (int i = 0; i < kHighScoreEntries; ++i) {
    EXPECT_EQ(name_of(saved.entries[i]), name_of(all[i])) << "place " << i;
    EXPECT_EQ(saved.entries[i].score, all[i].score) << "place " << i;
  }
}

// Two savers and a reader of one folder at once: the result codes of the
// savers and how many reads met a table that `whole` refuses.
struct ConcurrentRun {
  int codes[2] = {-1, -1};
  int reads = 0;
  int torn = 0;
};

// Whether a table read while entries are saved is whole: sorted best first,
// every entry one that some save wrote or a blank one.
bool whole_entry_table(const HighScoreTable& table) {
  for (int i = 0; i < kHighScoreEntries; ++i) {
    if (!is_save_loop_entry(table.entries[i]) && !is_falling_record(table.entries[i])) return false;
    if (i > 0 && table.entries[i].score > table.entries[i - 1].score) return false;
  }
  return true;
}

// Runs two save helpers in `dir` at once, `rounds` saves each: whole tables,
// or the entries of players[0] and players[1]; meanwhile reads the table
// over and over.
ConcurrentRun run_two_savers(const TempWorkDir& dir, int rounds, const char* players, bool as_nobody) {
  ConcurrentRun run;
  std::atomic<int> running{2};
  std::vector<std::thread> savers;
  for (int k = 0; k < 2; ++k)
    savers.emplace_back([&, k] {
      run.codes[k] = run_saves(dir.path(), rounds, as_nobody, players ? players[k] : 0);
      --running;
    });
  while (running > 0) {
    HighScoreTable reread;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a pace that leaves the savers the CPU
    if (reread.load_file() == HS_FILE_NOT_FOUND) continue;      // before the first save
    ++run.reads;
    bool whole = players ? whole_entry_table(reread) : which_save_loop_table(reread) >= 0;
    if (!whole) ++run.torn;
  }
  for (std::thread& saver : savers) saver.join();
  return run;
}

// A failed save returns its code, removes what it wrote and never touches the
// table already on disk.
class FailedSaveTest : public HighScoreFileTest {
 protected:
  void SetUp() override {
    write_table_file(falling_records(kHighScoreEntries));
    old_file = dir.read(kTablePath);
    fill_falling(table, 7, 1);
  }
  void expect_old_file_kept() {
    struct stat info;
    ASSERT_EQ(lstat(kTablePath, &info), 0);
    ASSERT_TRUE(S_ISREG(info.st_mode)) << "the table file was replaced by something else";
    EXPECT_EQ(dir.read(kTablePath), old_file);
  }
  std::string old_file;
};

// Whatever lies at a temporary name (after a power cut, or planted) is left
// alone and never blocks a save: each save makes a name of its own.
TEST_F(FailedSaveTest, LeftoversAtTemporaryNamesNeverBlockASave) {
  write_plain_file("outside", "not the game's");
  ASSERT_EQ(mkdir("Data/BramHS.dat.tmp", 0755), 0);
  write_plain_file("Data/BramHS.dat.tmp/keep", "x");
  ASSERT_EQ(symlink("../outside", "Data/BramHS.dat.1.tmp"), 0);
  ASSERT_EQ(mkfifo("Data/BramHS.dat.2.tmp", 0644), 0);
  write_plain_file("Data/BramHS.dat.3.tmp", "leftover");
  std::vector<std::string> before = data_names();
  for (int round = 0; round < 3; ++round) {
    int fds = open_fd_count();
    ASSERT_EQ(table.save_file(), HS_FILE_OK) << round;
    expect_clean_afterwards(fds);
  }
  HighScoreTable loaded;
  EXPECT_EQ(loaded.load_file(), HS_FILE_OK);
  EXPECT_EQ(loaded.entries[0].score, 7);
  EXPECT_EQ(data_names(), before) << "nothing left behind, nothing taken away";
  EXPECT_EQ(dir.read("outside"), "not the game's") << "a link at a temporary name is never followed";
  EXPECT_EQ(dir.read("Data/BramHS.dat.3.tmp"), "leftover");
  EXPECT_EQ(dir.read("Data/BramHS.dat.tmp/keep"), "x");
}

TEST_F(FailedSaveTest, WriteFailsPartWay) {
  // A file size limit stops the writes after 100 bytes, for root as well: the
  // same failure as a disk that fills up during the save.
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  small.rlim_cur = 100;
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int fds = open_fd_count();
  int code = table.save_file();
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(code, HS_FILE_BAD_FORMAT);
  expect_clean_afterwards(fds);
  expect_old_file_kept();
  EXPECT_EQ(data_names(), std::vector<std::string>{"BramHS.dat"}) << "the temporary file is removed";
}

// Loading and saving open only regular files, and return at once: a FIFO
// would block an open for ever, a device is no table, a folder is refused.
TEST_F(FailedSaveTest, OnlyRegularFilesAreOpened) {
  struct Case {
    const char* what;
    int (*make)();
  } cases[] = {
      {"FIFO", [] { return mkfifo(kTablePath, 0644); }},
      {"link to a device", [] { return symlink("/dev/zero", kTablePath); }},
      {"folder",
       [] { return mkdir(kTablePath, 0755) == 0 ? (write_plain_file("Data/BramHS.dat/keep", "x"), 0) : -1; }},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(unlink(kTablePath), 0) << c.what;
    ASSERT_EQ(c.make(), 0) << c.what;
    struct stat made;
    ASSERT_EQ(lstat(kTablePath, &made), 0);
    HighScoreTable loaded;
    fill_falling(loaded, 50, 1);
    int fds = open_fd_count();
    EXPECT_EQ(loaded.load_file(), HS_FILE_NOT_FOUND) << c.what;
    EXPECT_EQ(loaded.entries[0].score, 50) << c.what;
    EXPECT_EQ(loaded.save_file(), HS_FILE_NOT_FOUND) << c.what;
    expect_clean_afterwards(fds);
    struct stat after;
    ASSERT_EQ(lstat(kTablePath, &after), 0) << c.what;
    EXPECT_EQ(after.st_ino, made.st_ino) << c.what << " was replaced";
    EXPECT_EQ(data_names(), std::vector<std::string>{"BramHS.dat"}) << c.what;
    if (S_ISDIR(after.st_mode)) {
      unlink("Data/BramHS.dat/keep");
      rmdir(kTablePath);
    } else {
      unlink(kTablePath);
    }
    write_plain_file(kTablePath, old_file);
  }
}

// A table the player may not read or may not write is never replaced; the
// save fails as a direct write would. Root ignores file permissions, so then
// the saves run as the user nobody.
TEST_F(FailedSaveTest, TableWithoutPermissionIsNeverReplaced) {
  bool as_nobody = geteuid() == 0;
  if (as_nobody) {
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    ASSERT_EQ(chmod("Data", 0777), 0);
    ASSERT_EQ(chmod(kTablePath, 0666), 0);
    if (run_saves(dir.path(), 1, true) != 0) GTEST_SKIP() << "setpriv cannot run the save as nobody here";
  }
  for (mode_t mode : {0000, 0444, 0200}) {
    write_plain_file(kTablePath, old_file);
    ASSERT_EQ(chmod(kTablePath, mode), 0);
    int code = as_nobody ? run_saves(dir.path(), 1, true) : table.save_file();
    EXPECT_EQ(code, HS_FILE_NOT_FOUND) << std::oct << mode;
    chmod(kTablePath, 0644);
    expect_old_file_kept();
    EXPECT_EQ(data_names(), std::vector<std::string>{"BramHS.dat"});
  }
}

// A folder the player may not write: the saves run as the user nobody in a
// folder of root's when the test runs as root, else in a read-only folder.
// False when neither can be had here.
bool make_folder_unwritable(const TempWorkDir& dir, bool* as_nobody) {
  *as_nobody = geteuid() == 0;
  if (!*as_nobody) return chmod("Data", 0555) == 0;
  if (chmod(dir.path().c_str(), 0755) != 0 || chmod("Data", 0755) != 0) return false;
  return run_saves(dir.path(), 0, true) == 0;  // setpriv runs the helper, which reaches the folder
}

TEST_F(HighScoreFileTest, NoTableAndAFolderThatCannotBeWritten) {
  bool as_nobody = false;
  if (!make_folder_unwritable(dir, &as_nobody)) GTEST_SKIP() << "no unwritable folder can be had here";
  int code = as_nobody ? run_saves(dir.path(), 1, true, 'A') : table.save_entry(save_loop_entry('A', 0));
  chmod("Data", 0755);
  EXPECT_EQ(code, HS_FILE_NOT_FOUND);
  EXPECT_TRUE(data_names().empty());
  EXPECT_TRUE(packfile_password_cleared());
}

// A shared table that the players may write in a folder they may not: each
// save writes the table over, in place. Two players saving at once keep every
// entry that ranks, the file is never cut short (a longer file keeps its
// tail), and a reader always finds a whole table.
TEST_F(HighScoreFileTest, WhereNoFileCanBeMadeTheTableIsWrittenInPlace) {
  const std::string tail = "bytes past the table stay";
  write_table_file(falling_records(kHighScoreEntries));
  write_plain_file(kTablePath, dir.read(kTablePath) + tail);
  ASSERT_EQ(chmod(kTablePath, 0666), 0);
  struct stat before;
  ASSERT_EQ(stat(kTablePath, &before), 0);
  bool as_nobody = false;
  if (!make_folder_unwritable(dir, &as_nobody)) GTEST_SKIP() << "no unwritable folder can be had here";
  constexpr int kRounds = 1000;
  ConcurrentRun run = run_two_savers(dir, kRounds, "AB", as_nobody);
  chmod("Data", 0755);
  EXPECT_EQ(run.codes[0], 0);
  EXPECT_EQ(run.codes[1], 0);
  EXPECT_EQ(run.torn, 0) << "a read met a table that was not whole";
  struct stat after;
  ASSERT_EQ(stat(kTablePath, &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the table was replaced, not written in place";
  std::string bytes = dir.read(kTablePath);
  ASSERT_EQ(bytes.size(), 200 + tail.size()) << "the file was cut short";
  EXPECT_EQ(bytes.substr(200), tail);
  EXPECT_EQ(data_names(), std::vector<std::string>{"BramHS.dat"});
  std::vector<HighScoreEntry> all = all_entries("AB", kRounds);
  for (int i = 0; i < kHighScoreEntries; ++i) all.push_back(falling_record(i));
  expect_best_ten(all);
}

TEST_F(HighScoreFileTest, SaveWritesThroughASymbolicLink) {
  ASSERT_EQ(mkdir("elsewhere", 0755), 0);
  write_plain_file("elsewhere/scores.dat", xor_with_password(falling_records(kHighScoreEntries)));
  ASSERT_EQ(chmod("elsewhere/scores.dat", 0640), 0);
  ASSERT_EQ(symlink("../elsewhere/scores.dat", kTablePath), 0);
  fill_falling(table, 7, 1);
  ASSERT_EQ(table.save_file(), HS_FILE_OK);
  struct stat info;
  ASSERT_EQ(lstat(kTablePath, &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
  ASSERT_EQ(stat("elsewhere/scores.dat", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u) << "the table keeps its permissions";
  HighScoreTable loaded;
  ASSERT_EQ(loaded.load_file(), HS_FILE_OK);
  EXPECT_EQ(loaded.entries[0].score, 7) << "read back through the link";
  EXPECT_EQ(dir.read("elsewhere/scores.dat"), dir.read(kTablePath));
}

// Two games saving in one folder at once never make each other fail, and the
// file is one whole table whenever it is read.
TEST(ConcurrentSaves, TwoProcessesSavingThreeThousandTimesEach) {
  TempWorkDir dir;
  ConcurrentRun run = run_two_savers(dir, 3000, nullptr, false);
  EXPECT_EQ(run.codes[0], 0);
  EXPECT_EQ(run.codes[1], 0);
  EXPECT_GT(run.reads, 0);
  EXPECT_EQ(run.torn, 0) << "a read met a table that was not whole";
  EXPECT_EQ(data_names(), std::vector<std::string>{"BramHS.dat"});
}

// Two games saving new results in one folder at once, each merging its entry
// into the table on disk: no entry that ranks is lost. The scores of each
// player rise and fall, so that the ten best come at every stage of the run.
TEST(ConcurrentSaves, TwoProcessesSavingEntriesKeepEveryOneThatRanks) {
  TempWorkDir dir;
  constexpr int kRounds = 1500;
  ConcurrentRun run = run_two_savers(dir, kRounds, "AB", false);
  EXPECT_EQ(run.codes[0], 0);
  EXPECT_EQ(run.codes[1], 0);
  EXPECT_GT(run.reads, 0);
  EXPECT_EQ(run.torn, 0) << "a read met a table that was not whole";
  EXPECT_EQ(data_names(), std::vector<std::string>{"BramHS.dat"});
  expect_best_ten(all_entries("AB", kRounds));
}

}  // namespace

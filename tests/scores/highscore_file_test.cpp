#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "diag/codes.h"
#include "scores/highscore_table.h"
#include "tests/scores/score_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

const char kTablePath[] = "Data/BramHS.dat";
const char kTempPath[] = "Data/BramHS.dat.tmp";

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
  EXPECT_FALSE(dir.exists(kTempPath));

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

TEST_F(FailedSaveTest, TempFileCannotBeCreated) {
  ASSERT_EQ(mkdir(kTempPath, 0755), 0);
  int fds = open_fd_count();
  EXPECT_EQ(table.save_file(), HS_FILE_NOT_FOUND);
  expect_clean_afterwards(fds);
  expect_old_file_kept();
  struct stat info;
  EXPECT_EQ(stat(kTempPath, &info), 0) << "a folder in the way is not the game's to remove";
}

TEST_F(FailedSaveTest, DiskFullWhileWriting) {
  ASSERT_EQ(symlink("/dev/full", kTempPath), 0);
  int fds = open_fd_count();
  EXPECT_EQ(table.save_file(), HS_FILE_BAD_FORMAT);
  expect_clean_afterwards(fds);
  expect_old_file_kept();
  struct stat info;
  EXPECT_NE(lstat(kTempPath, &info), 0) << "the temporary file is removed";
}

TEST_F(FailedSaveTest, TableFileCannotBeReplaced) {
  ASSERT_EQ(unlink(kTablePath), 0);
  ASSERT_EQ(mkdir(kTablePath, 0755), 0);
  write_plain_file(std::string(kTablePath) + "/keep", "x");  // a non-empty folder cannot be renamed over
  EXPECT_EQ(table.save_file(), HS_FILE_BAD_FORMAT);
  EXPECT_TRUE(packfile_password_cleared());
  EXPECT_FALSE(dir.exists(kTempPath));
  EXPECT_EQ(dir.read(std::string(kTablePath) + "/keep"), "x");
}

TEST_F(FailedSaveTest, ReadOnlyFolder) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: a read-only folder does not stop writes";
  ASSERT_EQ(chmod("Data", 0555), 0);
  int code = table.save_file();
  chmod("Data", 0755);
  EXPECT_EQ(code, HS_FILE_NOT_FOUND);
  expect_old_file_kept();
  EXPECT_TRUE(packfile_password_cleared());
}

}  // namespace

#include "diag/debug_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "diag/codes.h"
#include "tests/support/temp_dir.h"

namespace {

// A log switched on in a fresh folder, switched off again afterwards so the
// shared program-wide log writes no banner at exit.
class DebugLogTest : public ::testing::Test {
 protected:
  void SetUp() override { log.set_enabled(1); }
  void TearDown() override { log.set_enabled(0); }
  std::string contents() const { return dir.read("Data/Debug.txt"); }

  TempWorkDir dir;
  DebugLog log;
};

TEST_F(DebugLogTest, LineFormsFollowTheCode) {
  struct Case {
    int code;
    std::string expected;
  } cases[] = {
      {-1, "X\n"},      {SND_MAIN_THEME, "X SND_MAIN_THEME\n"}, {5, "X  \n"},  // no such code: the blank name
      {0, "X RIGHT\n"}, {GAME_QUIT, "X GAME_QUIT\n"},
  };
  for (const Case& c : cases) {
    std::remove("Data/Debug.txt");
    log.write_line("X", c.code);
    EXPECT_EQ(contents(), c.expected) << "code " << c.code;
  }
}

TEST_F(DebugLogTest, PercentSignsAndLeadingLineEndsPassUnchanged) {
  log.write_line("50%d done %s", -1);
  log.write_line("\nGRAPHICS:ERROR: x", -1);
  EXPECT_EQ(contents(), "50%d done %s\n\nGRAPHICS:ERROR: x\n");
}

TEST_F(DebugLogTest, EveryRegisteredCodeHasItsName) {
  struct Case {
    int code;
    const char* name;
  } cases[] = {{HS_FILE_NOT_FOUND, "HS_FILE_NOT_FOUND"},
               {HS_FILE_OK, "HS_FILE_OK"},
               {MENU_EDIT, "MENU_EDIT"},
               {DISABLED, "DISABLED"},
               {DOWN, "DOWN"},
               {SNAKEHEAD, "SNAKEHEAD"},
               {GAME_OK, "GAME_OK"},
               {TIMER_INSTALLED_OK, "TIMER_INSTALLED_OK"},
               {NONE, "NONE"},
               {BONUS, "BONUS"},
               {TREE_BODY, "TREE_BODY"},
               {BENCH_HEAD, "BENCH_HEAD"}};
  for (const Case& c : cases) EXPECT_STREQ(log.code_name(c.code), c.name);
}

TEST_F(DebugLogTest, TooLongALineIsCutToFitAndStillEndsTheLine) {
  std::string text(600, 'a');
  log.write_line(text.c_str(), UP);
  std::string written = contents();
  ASSERT_EQ(written.size(), 255u);
  EXPECT_EQ(written.back(), '\n');
  EXPECT_EQ(written.substr(0, 254), std::string(254, 'a'));
}

TEST_F(DebugLogTest, RunsAppendBannersAroundTheirLines) {
  log.write_start_banner();
  log.write_line("first run", -1);
  log.write_finish_banner();
  {
    DebugLog second;
    second.set_enabled(1);
    second.write_start_banner();
    second.write_line("second run", -1);
  }  // destruction writes the finish banner
  std::string text = contents();
  const std::string rule = "------------------------------------\n";
  EXPECT_EQ(text.find(rule), 0u);
  size_t first = text.find("first run\n");
  size_t second = text.find("second run\n");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  size_t finished = 0, count = 0;
  while ((finished = text.find("Session finished: ", finished)) != std::string::npos) {
    ++count;
    ++finished;
  }
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(text.substr(text.size() - rule.size()), rule);
}

TEST(DebugLogOff, WritesNothingAndNamesNothing) {
  TempWorkDir dir;
  {
    DebugLog log;
    log.write_start_banner();
    log.write_line("nothing", -1);
    log.write_line("nothing", UP);
    EXPECT_STREQ(log.code_name(UP), " ");
    EXPECT_STREQ(log.code_name(0), " ");
  }
  EXPECT_FALSE(dir.exists("Data/Debug.txt"));
}

TEST(DebugLogOff, UnopenableFileDropsLinesQuietly) {
  TempWorkDir dir;
  rmdir("Data");  // no folder to create the log in
  DebugLog log;
  log.set_enabled(1);
  log.write_start_banner();
  log.write_line("lost", -1);
  log.set_enabled(0);
  EXPECT_FALSE(dir.exists("Data/Debug.txt"));
}

TEST(BannerLine, FieldsAreUnpadded) {
  struct Case {
    int mday, mon, year, hour, min, sec;
    const char* kind;
    const char* expected;
  } cases[] = {
      {1, 0, 102, 9, 5, 3, "started", "Session started: 1-1-2002 9:5:3\n"},
      {31, 11, 126, 23, 59, 0, "finished", "Session finished: 31-12-2026 23:59:0\n"},
      {1, 6, 102, 9, 5, 3, "started", "Session started: 1-7-2002 9:5:3\n"},
  };
  for (const Case& c : cases) {
    std::tm when{};
    when.tm_mday = c.mday;
    when.tm_mon = c.mon;
    when.tm_year = c.year;
    when.tm_hour = c.hour;
    when.tm_min = c.min;
    when.tm_sec = c.sec;
    char line[256];
    format_banner_line(line, sizeof line, c.kind, when);
    EXPECT_STREQ(line, c.expected);
  }
}

}  // namespace

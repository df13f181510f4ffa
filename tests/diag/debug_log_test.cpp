/*
 * Checks the debug log from outside, by comparing the exact bytes of Data/Debug.txt in a temporary
 * working folder with what was asked of it. The fixture gives a test its own folder and its own
 * DebugLog, switched on before the body and off after it. Tests of the off state and of a missing
 * folder build their own pair, since they need the log in another state. The rest covers how codes
 * turn into names, how long lines are cut, how runs append to one file, what happens when a link
 * stands in the log's place, and how a banner's date is spelled.
 */
#include "diag/debug_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <set>
#include <string>

#include "diag/codes.h"
#include "tests/support/temp_dir.h"

namespace {

// A log switched on in a fresh folder, switched off again afterwards so the
// shared program-wide log writes no banner at exit.
class DebugLogTest : public ::testing::Test {
 protected:
  // The path of the log is relative, so the folder has to be in place before anything is written.
  // Members are built before SetUp runs, which guarantees that.
  void SetUp() override { log.set_enabled(1); }
  void TearDown() override { log.set_enabled(0); }
  std::string contents() const { return dir.read("Data/Debug.txt"); }

  // Declared before the log so that it is built first and destroyed last: the log lives entirely
  // inside the folder.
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
  // Code -1 means text alone. Otherwise a space and the code's name follow the text, so the blank
  // name of code 5 gives "X", two spaces and the line end. Code 0 is RIGHT and must not be taken
  // for "no code".
  for (const Case& c : cases) {
    // The file is removed between cases so that contents() holds one line. The log must therefore
    // open the file anew for a line; a handle kept open would write to the deleted file.
    std::remove("Data/Debug.txt");
    log.write_line("X", c.code);
    EXPECT_EQ(contents(), c.expected) << "code " << c.code;
  }
}

// The text must reach the file as data, not as a format string: "%d" and "%s" have no arguments
// here.
TEST_F(DebugLogTest, PercentSignsAndLeadingLineEndsPassUnchanged) {
  log.write_line("50%d done %s", -1);
  log.write_line("\nGRAPHICS:ERROR: x", -1);
  EXPECT_EQ(contents(), "50%d done %s\n\nGRAPHICS:ERROR: x\n");
}

// The whole table: each constant has its fixed value (the values are stored
// in the board and written to the log), and the log names every value.
TEST_F(DebugLogTest, EveryCodeHasItsValueAndItsName) {
  struct Case {
    int constant;
    int value;
    const char* name;
  } cases[] = {{HS_FILE_NOT_FOUND, 11, "HS_FILE_NOT_FOUND"},
               {HS_FILE_BAD_FORMAT, 21, "HS_FILE_BAD_FORMAT"},
               {HS_FILE_OK, 31, "HS_FILE_OK"},
               {MENU_OK, 10, "MENU_OK"},
               {MENU_QUIT, 20, "MENU_QUIT"},
               {MENU_REDRAW, 30, "MENU_REDRAW"},
               {MENU_CLEAN, 40, "MENU_CLEAN"},
               {MENU_EDIT, 50, "MENU_EDIT"},
               {ENABLED, 16, "ENABLED"},
               {DISABLED, 17, "DISABLED"},
               {RIGHT, 0, "RIGHT"},
               {LEFT, 1, "LEFT"},
               {UP, 2, "UP"},
               {DOWN, 3, "DOWN"},
               {SNAKE, 12, "SNAKE"},
               {SNAKEHEAD, 22, "SNAKEHEAD"},
               {BONUS, 42, "BONUS"},
               {WALL, 82, "WALL"},
               {NONE, 92, "NONE"},
               {TREE_HEAD, 102, "TREE_HEAD"},
               {TREE_BODY, 112, "TREE_BODY"},
               {BENCH_HEAD, 122, "BENCH_HEAD"},
               {BENCH_BODY, 132, "BENCH_BODY"},
               {GAME_OK, 777, "GAME_OK"},
               {GAME_QUIT, 666, "GAME_QUIT"},
               {TIMER_NOT_INSTALLED, 15, "TIMER_NOT_INSTALLED"},
               {TIMER_INSTALLED_OK, 25, "TIMER_INSTALLED_OK"},
               {SND_MAIN_THEME, 19, "SND_MAIN_THEME"}};
  // Catches a row lost from the table, which the loop below could not notice.
  ASSERT_EQ(std::size(cases), 28u);
  // Two constants with one value would shrink this set below the number of rows.
  std::set<int> values;
  for (const Case& c : cases) {
    EXPECT_EQ(c.constant, c.value) << c.name;
    EXPECT_STREQ(log.code_name(c.value), c.name) << c.value;
    values.insert(c.constant);
  }
  EXPECT_EQ(values.size(), std::size(cases)) << "two codes share a value";
  // Values between and around the codes have no name.
  for (int value : {-1, 4, 13, 18, 51, 665, 778}) EXPECT_STREQ(log.code_name(value), " ") << value;
}

TEST_F(DebugLogTest, TooLongALineIsCutToFitAndStillEndsTheLine) {
  std::string text(600, 'a');
  // The 600 letters are cut to 254 and the line end makes 255, so the name of UP is dropped along
  // with the rest of the text.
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
    // A second log on the same file stands for the next run of the program. It has to append, or
    // "first run" would be gone.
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
    // Steps past the match just found; searching from the same position would find it again for
    // ever.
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
    // While the log is off even a valid code gets the blank name.
    EXPECT_STREQ(log.code_name(UP), " ");
    EXPECT_STREQ(log.code_name(0), " ");
  }
  EXPECT_FALSE(dir.exists("Data/Debug.txt"));
}

TEST(DebugLogOff, UnopenableFileDropsLinesQuietly) {
  TempWorkDir dir;
  // rmdir removes a folder only when it is empty, so this has to come before any line is written.
  rmdir("Data");  // no folder to create the log in
  DebugLog log;
  log.set_enabled(1);
  log.write_start_banner();
  log.write_line("lost", -1);
  log.set_enabled(0);
  EXPECT_FALSE(dir.exists("Data/Debug.txt"));
}

// A link at the log's place could point anywhere the player may write: it
// is never followed, not even to create a missing target. The log is then
// off, said once on standard error, and every line is dropped.
TEST_F(DebugLogTest, ALinkInPlaceOfTheLogIsNeverFollowed) {
  struct Case {
    const char* what;
    bool target_exists;
  } cases[] = {{"a link to a file", true}, {"a link to nothing yet", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = dir.path() + "/elsewhere.txt";
    // Clears what the previous case left: the second case needs a target that does not exist.
    // Removing Data/Debug.txt deletes the link itself, and symlink would fail if the name were
    // still taken.
    std::remove(target.c_str());
    std::remove("Data/Debug.txt");
    if (c.target_exists) std::fclose(std::fopen(target.c_str(), "w"));
    ASSERT_EQ(symlink(target.c_str(), "Data/Debug.txt"), 0);
    DebugLog linked;
    linked.set_enabled(1);
    ::testing::internal::CaptureStderr();
    linked.write_start_banner();
    linked.write_line("a line", -1);
    linked.write_line("another", UP);
    std::FILE* map_file = linked.open_file();  // as the board map opens it
    linked.set_enabled(0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(map_file, nullptr);
    if (map_file) std::fclose(map_file);
    // Comparing the whole output also proves the message came once, although the banner, two lines
    // and open_file all met the link.
    EXPECT_EQ(said, "bramwick: Data/Debug.txt is a link; no debug log is written\n");
    EXPECT_EQ(dir.exists("elsewhere.txt"), c.target_exists);
    EXPECT_EQ(dir.read("elsewhere.txt"), "");
  }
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
  // tm_mon counts from 0 and tm_year from 1900, so month 0 of year 102 is printed as 1-2002 and
  // month 11 of year 126 as 12-2026.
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

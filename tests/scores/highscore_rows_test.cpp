#include "scores/highscore_rows.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "scores/highscore_layout.h"
#include "tests/scores/score_test_support.h"
#include "tests/scores/screen_fixture.h"

namespace {

namespace layout = highscore_layout;

// A drawing that takes longer than this has hung.
constexpr std::chrono::seconds kDrawingDeadline{20};

enum ChildResult { kSamePixels = 0, kOtherPixels = 1, kHung = 2, kNotRun = 3 };

// Runs `draw_and_compare` in a child process, so that a drawing that never
// ends can be stopped and reported. Its result is the child's exit status.
template <typename Drawing>
ChildResult run_in_child(Drawing draw_and_compare) {
  pid_t pid = fork();
  if (pid < 0) return kNotRun;
  if (pid == 0) _exit(draw_and_compare() ? kSamePixels : kOtherPixels);
  auto deadline = std::chrono::steady_clock::now() + kDrawingDeadline;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return kHung;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? static_cast<ChildResult>(WEXITSTATUS(status)) : kNotRun;
}

class HighScoreRowsTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ttf_set_font_size(font, 0, layout::kRowSize);
    fill_falling(table, 100, 10);
  }
  // Draws the rows with `stored` as the first name, and the same rows with
  // that name left empty and `text` drawn in its place; true when the two
  // pictures are the same.
  bool drawn_as(const std::string& stored, const std::string& text) {
    BITMAP* shown = create_bitmap(layout::kScreenWidth, layout::kScreenHeight);
    BITMAP* expected = create_bitmap(layout::kScreenWidth, layout::kScreenHeight);
    clear_bitmap(shown);
    clear_bitmap(expected);
    std::memset(table.entries[0].name, 0, kNameBytes);
    draw_highscore_rows(expected, font, table.entries);
    int name_x = layout::kRowNumberX + layout::name_indent(font);
    ttf_textout_aa(expected, font, text.c_str(), name_x, layout::row_y(0), layout::highscore_red());
    std::memcpy(table.entries[0].name, stored.data(), stored.size());
    draw_highscore_rows(shown, font, table.entries);
    bool same = same_pixels(shown, expected);
    destroy_bitmap(expected);
    destroy_bitmap(shown);
    return same;
  }
};

TEST_F(HighScoreRowsTest, NamesAreDrawnAsTextUtf8OrLatin1) {
  struct Case {
    const char* what;
    std::string stored;
    std::string drawn;  // UTF-8
  } cases[] = {
      {"ASCII", "Ada", "Ada"},
      {"UTF-8", "Jos\xc3\xa9 M\xc3\xbcller", "Jos\xc3\xa9 M\xc3\xbcller"},
      {"Latin-1 of an older save", "Jos\xe9 M\xfcller", "Jos\xc3\xa9 M\xc3\xbcller"},
      {"a format in a name is text", "%s%n%99999d", "%s%n%99999d"},
      // The library's formatter never returns on this one.
      {"FD BF BF BF BF BF", "\xfd\xbf\xbf\xbf\xbf\xbf", "\xc3\xbd\xc2\xbf\xc2\xbf\xc2\xbf\xc2\xbf\xc2\xbf"},
      {"a six-byte form in a longer name", "Bo\xfc\x84\x80\x80\x80\x80!",
       "Bo\xc3\xbc\xc2\x84\xc2\x80\xc2\x80\xc2\x80\xc2\x80!"},
  };
  for (const Case& c : cases) {
    ChildResult result = run_in_child([&] { return drawn_as(c.stored, c.drawn); });
    EXPECT_NE(result, kHung) << c.what << ": the drawing never ended";
    EXPECT_EQ(result, kSamePixels) << c.what;
  }
}

}  // namespace

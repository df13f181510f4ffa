#include <allegro.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scores/highscore_layout.h"
#include "tests/scores/screen_fixture.h"

namespace {

namespace layout = highscore_layout;

constexpr int kNameX = 100;
constexpr int kNameY = 200;
constexpr int kMaxChars = 14;

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class NameEntryTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ttf_set_font_size(font, 0, layout::kRowSize);
    canvas = create_bitmap(layout::kScreenWidth, layout::kScreenHeight);
    ASSERT_NE(canvas, nullptr);
    clear_bitmap(canvas);
  }
  void TearDown() override {
    destroy_bitmap(canvas);
    ScreenTest::TearDown();
  }
  std::string enter(const std::vector<Key>& keys) {
    feed_keys(keys);
    std::unique_ptr<char[]> name =
        table.enter_name(canvas, kNameX, kNameY, layout::highscore_amber(), kMaxChars);
    return name ? std::string(name.get()) : "<null>";
  }
  int width_of(const char* text) { return ttf_text_length(font, text); }
  // Right-most column holding full amber, or -1.
  int amber_right_edge() {
    for (int x = layout::kScreenWidth - 1; x >= 0; --x)
      if (count_colour(canvas, layout::highscore_amber(), x, 0, x + 1, layout::kScreenHeight) > 0) return x;
    return -1;
  }

  BITMAP* canvas = nullptr;
};

TEST_F(NameEntryTest, KeysMakeTheName) {
  const Key up{0, KEY_UP}, down{0, KEY_DOWN}, left{0, KEY_LEFT}, right{0, KEY_RIGHT}, f1{0, KEY_F1};
  const Key esc{27, KEY_ESC}, tab{9, KEY_TAB}, bs = backspace_key(), enter_k = enter_key();
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::string name;
  } cases[] = {
      {"ENTER at once", {enter_k}, ""},
      {"fifteen letters keep fourteen", typed("abcdefghijklmno") + std::vector<Key>{enter_k},
       "abcdefghijklmn"},
      {"BACKSPACE at the start", std::vector<Key>{bs, bs} + typed("ab") + std::vector<Key>{enter_k}, "ab"},
      {"BACKSPACE after three", typed("abc") + std::vector<Key>{bs, enter_k}, "ab"},
      {"BACKSPACE when full frees a place",
       typed("abcdefghijklmnx") + std::vector<Key>{bs} + typed("z") + std::vector<Key>{enter_k},
       "abcdefghijklmz"},
      {"keys without a character are not typed",
       std::vector<Key>{up, down} + typed("a") + std::vector<Key>{esc, left, right, tab, f1} + typed("b") +
           std::vector<Key>{enter_k},
       "ab"},
      {"blanks and digits are characters", typed("a 1 ") + std::vector<Key>{{'~', 0}, enter_k}, "a 1 ~"},
  };
  for (const Case& c : cases) {
    clear_bitmap(canvas);
    EXPECT_EQ(enter(c.keys), c.name) << c.what;
    EXPECT_FALSE(keypressed()) << c.what << ": ENTER ends the entry, keys before it are all read";
    clear_keybuf();
  }
}

TEST_F(NameEntryTest, EchoesInTheColourAndLeavesNoCursor) {
  EXPECT_EQ(enter(typed("ab") + std::vector<Key>{enter_key()}), "ab");
  int right = amber_right_edge();
  EXPECT_GE(right, kNameX);
  EXPECT_LT(right, kNameX + width_of("ab") + 2);  // the cursor after "b" is gone
  EXPECT_EQ(count_colour(canvas, layout::highscore_amber(), 0, 0, kNameX, layout::kScreenHeight), 0);
  EXPECT_TRUE(same_pixels(canvas, screen)) << "the finished canvas is on the screen";
}

TEST_F(NameEntryTest, BackspaceErasesTheLetterAndMovesTheCursorBack) {
  EXPECT_EQ(enter(typed("ab") + std::vector<Key>{enter_key()}), "ab");
  int right_ab = amber_right_edge();
  int letters_ab = count_colour(canvas, layout::highscore_amber(), kNameX, kNameY, kNameX + width_of("a"),
                                layout::kScreenHeight);

  clear_bitmap(canvas);
  EXPECT_EQ(enter(typed("abw") + std::vector<Key>{backspace_key(), enter_key()}), "ab");
  EXPECT_EQ(amber_right_edge(), right_ab) << "no trace of the removed letter or of a cursor after it";
  EXPECT_EQ(count_colour(canvas, layout::highscore_amber(), kNameX, kNameY, kNameX + width_of("a"),
                         layout::kScreenHeight),
            letters_ab);

  clear_bitmap(canvas);
  EXPECT_EQ(
      enter(typed("abw") + std::vector<Key>{backspace_key()} + typed("i") + std::vector<Key>{enter_key()}),
      "abi");
  int right_abi = amber_right_edge();
  EXPECT_LT(right_abi, kNameX + width_of("abi") + 2) << "the next letter goes where the removed one was";
  EXPECT_GT(right_abi, right_ab);
}

}  // namespace

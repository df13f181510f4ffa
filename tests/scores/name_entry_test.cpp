/*
 * Runs the table's name entry on prepared key sequences and checks the UTF-8 name it returns and
 * the pixels it leaves. The `enter` helper queues a whole sequence first and then starts the
 * entry, which comes back at the ENTER in that queue. The last test types while the entry is
 * waiting instead, so that it can also look at the cursor. Runs within one test share the
 * fixture's canvas, which is therefore cleared before each further run. Reference pictures use the
 * same font, place and colour as the entry and are compared pixel by pixel.
 */
#include <allegro.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "scores/highscore_layout.h"
#include "tests/scores/screen_fixture.h"

namespace {

namespace layout = highscore_layout;

// Greater than zero, so that there are columns left of the name in which stray amber can be looked
// for.
constexpr int kNameX = 100;
constexpr int kNameY = 200;
// Counts characters, not bytes. The stored name has a second limit of 15 bytes, which letters
// outside ASCII can reach first: five euro signs fill it.
constexpr int kMaxChars = 14;

class NameEntryTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The size has to be set before a test measures or draws text, because the expected widths and
    // pictures come from this same font.
    ttf_set_font_size(font, 0, layout::kRowSize);
    canvas = create_bitmap(layout::kScreenWidth, layout::kScreenHeight);
    ASSERT_NE(canvas, nullptr);
    // create_bitmap leaves the pixels undefined, and the tests count colours over the whole
    // canvas.
    clear_bitmap(canvas);
  }
  void TearDown() override {
    destroy_bitmap(canvas);
    ScreenTest::TearDown();
  }
  // The sequence must contain ENTER, or the entry would go on waiting for keys. The caller owns
  // the returned array, hence the unique_ptr with delete[].
  std::string enter(const std::vector<Key>& keys) {
    feed_keys(keys);
    std::unique_ptr<char[]> name =
        table.enter_name(canvas, kNameX, kNameY, layout::highscore_amber(), kMaxChars);
    // A null result becomes a visible mismatch in the caller's EXPECT_EQ; building a std::string
    // from a null pointer would be undefined.
    return name ? std::string(name.get()) : "<null>";
  }
  int width_of(const char* text) { return ttf_text_length(font, text); }
  // Right-most column holding full amber, or -1.
  int amber_right_edge() {
    // Looks at strips one column wide, from x up to but not including x + 1, starting at the
    // right, so the first hit is the answer. Soft edge pixels in blended shades do not count.
    for (int x = layout::kScreenWidth - 1; x >= 0; --x)
      if (count_colour(canvas, layout::highscore_amber(), x, 0, x + 1, layout::kScreenHeight) > 0) return x;
    return -1;
  }

  BITMAP* canvas = nullptr;
};

TEST_F(NameEntryTest, KeysMakeTheName) {
  // A Key is a character and a scancode; these keys carry character 0, so the entry has nothing to
  // store for them.
  const Key up{0, KEY_UP}, down{0, KEY_DOWN}, left{0, KEY_LEFT}, right{0, KEY_RIGHT}, f1{0, KEY_F1};
  const Key esc{27, KEY_ESC}, tab{9, KEY_TAB}, bs = backspace_key(), enter_k = enter_key();
  // For the case of a full name: a to n take the 14 places, x is dropped, BACKSPACE removes n and
  // z takes its place, giving "abcdefghijklmz".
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
      {"DEL is not typed",
       typed("a") + std::vector<Key>{{127, KEY_DEL}, {127, 0}} + typed("b") + std::vector<Key>{enter_k},
       "ab"},
  };
  // The x comes first so that there is something to lose: code 8 arrives with scancode 0, and if
  // the entry took it for BACKSPACE by its character, the x would be gone.
  std::vector<Key> control_codes = typed("x");
  for (int code = 1; code < 32; ++code) control_codes.push_back({code, 0});
  control_codes.push_back(enter_k);
  for (const Case& c : cases) {
    clear_bitmap(canvas);
    EXPECT_EQ(enter(c.keys), c.name) << c.what;
    EXPECT_FALSE(keypressed()) << c.what << ": ENTER ends the entry, keys before it are all read";
    // EXPECT lets the loop go on after a failure, so keys left over from one case must not start
    // the next.
    clear_keybuf();
  }
  clear_bitmap(canvas);
  EXPECT_EQ(enter(control_codes), "x") << "every code below 32 is dropped";
}

// Keys with these Unicode characters, as the keyboard driver hands over
// letters outside ASCII (the scancode does not matter to the entry).
std::vector<Key> unicode_keys(std::initializer_list<int> characters) {
  std::vector<Key> keys;
  for (int character : characters) keys.push_back({character, KEY_E});
  return keys;
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Both limits apply to each letter as it arrives, and a letter that does not fit is dropped whole
// without ending the entry. Seven two-byte letters make 14 bytes; the eighth would need 16 and is
// left out, yet the "a" after it still fits as the 15th.
TEST_F(NameEntryTest, LettersOutsideAsciiAreStoredAsUtf8WhileTheyFitTheField) {
  const Key bs = backspace_key(), enter_k = enter_key();
  // In UTF-8 the first two take two bytes each, the euro sign three and the smile four.
  const int e_acute = 0xe9, u_umlaut = 0xfc, euro = 0x20ac, smile = 0x1f600;
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::string name;
  } cases[] = {
      {"José Müller",
       typed("jos") + unicode_keys({e_acute}) + typed(" m") + unicode_keys({u_umlaut}) + typed("ller") +
           std::vector<Key>{enter_k},
       "jos\xc3\xa9 m\xc3\xbcller"},
      {"three and four bytes", unicode_keys({euro, smile}) + std::vector<Key>{enter_k},
       "\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"seven two-byte letters fill the 15 bytes; the eighth is left out",
       unicode_keys({e_acute, e_acute, e_acute, e_acute, e_acute, e_acute, e_acute, e_acute}) + typed("a") +
           std::vector<Key>{enter_k},
       repeated("\xc3\xa9", 7) + "a"},
      {"five euro signs fill the 15 bytes",
       unicode_keys({euro, euro, euro, euro, euro, euro}) + typed("ab") + std::vector<Key>{enter_k},
       repeated("\xe2\x82\xac", 5)},
      {"thirteen letters and one two-byte letter make 15 bytes",
       typed("abcdefghijklm") + unicode_keys({e_acute}) + std::vector<Key>{enter_k}, "abcdefghijklm\xc3\xa9"},
      {"the character limit holds for letters of two bytes as well",
       typed("abcdefghijklmn") + unicode_keys({e_acute}) + std::vector<Key>{enter_k}, "abcdefghijklmn"},
      {"BACKSPACE removes a whole character",
       typed("a") + unicode_keys({smile}) + std::vector<Key>{bs} + unicode_keys({e_acute, euro}) +
           std::vector<Key>{bs, bs} + typed("b") + std::vector<Key>{enter_k},
       "ab"},
      {"BACKSPACE frees the bytes of the character it removes",
       unicode_keys({euro, euro, euro, euro, euro}) + std::vector<Key>{bs} + typed("xyz") +
           std::vector<Key>{enter_k},
       repeated("\xe2\x82\xac", 4) + "xyz"},
      {"C1 controls and surrogates are not typed",
       typed("a") + unicode_keys({0x85, 0x9f, 0xd800, 0xdfff, 0x110000}) + typed("b") +
           std::vector<Key>{enter_k},
       "ab"},
      {"the keys that once stored FD BF BF BF BF BF",
       unicode_keys({0xfd, 0xbf, 0xa3, 0xb0, 0xa7, 0xb2}) + std::vector<Key>{enter_k},
       "\xc3\xbd\xc2\xbf\xc2\xa3\xc2\xb0\xc2\xa7\xc2\xb2"},
  };
  for (const Case& c : cases) {
    clear_bitmap(canvas);
    EXPECT_EQ(enter(c.keys), c.name) << c.what;
    EXPECT_FALSE(keypressed()) << c.what;
    clear_keybuf();
  }
}

TEST_F(NameEntryTest, LettersOutsideAsciiAreDrawnAsTyped) {
  const std::string name = "j\xc3\xa9\xe2\x82\xac\xc3\x9f";  // j, e acute, euro sign, sharp s
  EXPECT_EQ(enter(typed("j") + unicode_keys({0xe9, 0x20ac, 0xdf}) + std::vector<Key>{enter_key()}), name);
  BITMAP* expected = create_bitmap(layout::kScreenWidth, layout::kScreenHeight);
  clear_bitmap(expected);
  ttf_textout_aa(expected, font, name.c_str(), kNameX, kNameY, layout::highscore_amber());
  // Covers the whole canvas, so a leftover cursor or a mark away from the name fails as well.
  EXPECT_EQ(differing_pixels(canvas, expected, 0, 0, layout::kScreenWidth, layout::kScreenHeight), 0);
  destroy_bitmap(expected);
  // Each letter is a glyph of its own, none the "^" of a byte the text layer
  // could not read.
  EXPECT_EQ(width_of(name.c_str()),
            width_of("j") + width_of("\xc3\xa9") + width_of("\xe2\x82\xac") + width_of("\xc3\x9f"));
  EXPECT_NE(width_of(name.c_str()), width_of("j^^^"));
}

TEST_F(NameEntryTest, EchoesInTheColourAndLeavesNoCursor) {
  EXPECT_EQ(enter(typed("ab") + std::vector<Key>{enter_key()}), "ab");
  int right = amber_right_edge();
  // Also fails on the -1 that stands for no amber at all.
  EXPECT_GE(right, kNameX);
  // The cursor starts at kNameX + width_of("ab"), so one left behind would put amber beyond this
  // bound.
  EXPECT_LT(right, kNameX + width_of("ab") + 2);  // the cursor after "b" is gone
  EXPECT_EQ(count_colour(canvas, layout::highscore_amber(), 0, 0, kNameX, layout::kScreenHeight), 0);
  EXPECT_TRUE(same_pixels(canvas, screen)) << "the finished canvas is on the screen";
}

TEST_F(NameEntryTest, BackspaceErasesTheLetterAndMovesTheCursorBack) {
  EXPECT_EQ(enter(typed("ab") + std::vector<Key>{enter_key()}), "ab");
  // This run without BACKSPACE is the reference for the two below: the right edge of "ab" and the
  // amber pixels in the columns of "a".
  int right_ab = amber_right_edge();
  int letters_ab = count_colour(canvas, layout::highscore_amber(), kNameX, kNameY, kNameX + width_of("a"),
                                layout::kScreenHeight);

  clear_bitmap(canvas);
  EXPECT_EQ(enter(typed("abw") + std::vector<Key>{backspace_key(), enter_key()}), "ab");
  EXPECT_EQ(amber_right_edge(), right_ab) << "no trace of the removed letter or of a cursor after it";
  // Erasing the w must not eat into the letters before it, so the "a" has to keep its pixel count.
  EXPECT_EQ(count_colour(canvas, layout::highscore_amber(), kNameX, kNameY, kNameX + width_of("a"),
                         layout::kScreenHeight),
            letters_ab);

  clear_bitmap(canvas);
  EXPECT_EQ(
      enter(typed("abw") + std::vector<Key>{backspace_key()} + typed("i") + std::vector<Key>{enter_key()}),
      "abi");
  int right_abi = amber_right_edge();
  EXPECT_LT(right_abi, kNameX + width_of("abi") + 2) << "the next letter goes where the removed one was";
  // The i must really have been drawn; the bound above alone would also hold if nothing followed
  // "ab".
  EXPECT_GT(right_abi, right_ab);
}

// The name as the keys leave it after each one (ENTER and the keys the
// entry ignores change nothing).
std::vector<std::string> names_after_each(const std::vector<Key>& keys) {
  std::vector<std::string> names;
  std::string name;
  for (const Key& key : keys) {
    // BACKSPACE on an empty name changes nothing; pop_back on an empty string would be undefined.
    if (key.scancode == KEY_BACKSPACE && !name.empty()) name.pop_back();
    if (key.scancode != KEY_BACKSPACE && key.character >= 32 && key.character != 127 &&
        static_cast<int>(name.size()) < kMaxChars)
      name.push_back(static_cast<char>(key.character));
    names.push_back(name);
  }
  return names;
}

// The typed keys arrive one at a time with many passes of the entry loop
// between them, as a player types. While the loop waits, the screen must show
// the name and the cursor exactly as drawn once on a clean canvas, and the
// finished canvas the name alone: an anti-aliased cursor drawn over itself
// builds up its soft edge, and an erase with 1-bit glyphs leaves it behind.
TEST_F(NameEntryTest, TypedNameLooksAsDrawnOnceOnACleanCanvas) {
  const Key bs = backspace_key();
  const std::vector<std::vector<Key>> sequences = {
      typed("wavy") + std::vector<Key>{enter_key()},
      typed("gjq") + std::vector<Key>{bs, bs} + typed("ow") + std::vector<Key>{bs} + typed("yy") +
          std::vector<Key>{enter_key()},
      typed("ab") + std::vector<Key>{bs, bs, bs} + typed("z") + std::vector<Key>{enter_key()},
  };
  const int amber = layout::highscore_amber();
  for (const std::vector<Key>& keys : sequences) {
    std::vector<std::string> names = names_after_each(keys);
    std::vector<BITMAP*> expected;  // drawn up front: the font is not shared across threads
    for (const std::string& name : names) {
      BITMAP* picture = create_bitmap(layout::kScreenWidth, layout::kScreenHeight);
      clear_bitmap(picture);
      ttf_textout_aa(picture, font, name.c_str(), kNameX, kNameY, amber);
      // The cursor is an underscore that begins where the name's width ends, so on an empty name
      // it stands at kNameX itself.
      ttf_textout_aa(picture, font, "_", kNameX + width_of(name.c_str()), kNameY, amber);
      expected.push_back(picture);
    }
    // No comparison yields -1, so a step whose picture was never compared fails below too.
    std::vector<int> differences(keys.size(), -1);
    clear_bitmap(canvas);
    std::unique_ptr<char[]> name;
    {
      // Must exist before enter_name is called, since that call does not return until the typed
      // ENTER reaches it. The callback uses `differences` and `expected` by reference; the
      // enclosing braces end `typing` before the results are read and the pictures destroyed.
      PacedTyping typing(keys, std::chrono::milliseconds(25), [&](std::size_t i) {
        // The last key is ENTER, after which the entry is over and no cursor is due, so that step
        // is left to the canvas check further down.
        if (i + 1 < keys.size())
          differences[i] =
              differing_pixels(screen, expected[i], 0, 0, layout::kScreenWidth, layout::kScreenHeight);
      });
      name = table.enter_name(canvas, kNameX, kNameY, amber, kMaxChars);
      EXPECT_TRUE(typing.all_read());
    }
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name.get(), names.back());
    for (std::size_t i = 0; i + 1 < keys.size(); ++i)
      EXPECT_EQ(differences[i], 0) << "after key " << i << ", name \"" << names[i] << "\"";
    // The picture for ENTER was not used in the comparisons above, so it is wiped and redrawn with
    // the name alone. It still belongs to `expected` and is freed with the others.
    BITMAP* clean = expected.back();
    clear_bitmap(clean);
    ttf_textout_aa(clean, font, names.back().c_str(), kNameX, kNameY, amber);
    EXPECT_EQ(differing_pixels(canvas, clean, 0, 0, layout::kScreenWidth, layout::kScreenHeight), 0)
        << "finished name \"" << names.back() << "\"";
    for (BITMAP* picture : expected) destroy_bitmap(picture);
  }
}

}  // namespace

/*
 * Feeds simulated keys to Allegro, prepares the state a screen test draws with, and compares
 * bitmaps pixel by pixel. Text becomes keys, which go into Allegro's buffer either all at once or
 * one by one from a second thread that watches the buffer empty. That buffer is shared by both
 * threads, so a paced key counts as read once keypressed() reports nothing left.
 */
#include "tests/scores/screen_fixture.h"

#include "diag/debug_log.h"

namespace {
const char kSharedFontPath[] = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";
constexpr int kMenuFontSize = 20;
}  // namespace

std::vector<Key> typed(const std::string& text) {
  std::vector<Key> keys;
  for (char c : text) {
    // Characters other than lower-case letters, digits and space keep scancode 0; 'c' becomes
    // KEY_A + 2.
    int scancode = 0;
    if (c >= 'a' && c <= 'z') scancode = KEY_A + (c - 'a');
    if (c >= '0' && c <= '9') scancode = KEY_0 + (c - '0');
    if (c == ' ') scancode = KEY_SPACE;
    keys.push_back({static_cast<unsigned char>(c), scancode});
  }
  return keys;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Key enter_key() { return {0, KEY_ENTER}; }
Key backspace_key() { return {0, KEY_BACKSPACE}; }

// A key with a character goes in as Unicode; one without is packed as readkey() returns it,
// scancode above the low byte, which stays 0.
void feed_keys(const std::vector<Key>& keys) {
  for (const Key& key : keys) {
    if (key.character)
      simulate_ukeypress(key.character, key.scancode);
    else
      simulate_keypress(key.scancode << 8);
  }
}

std::vector<int> drain_keys() {
  std::vector<int> keys;
  while (keypressed()) keys.push_back(readkey());
  return keys;
}

namespace {
// A loop that stopped reading keys for this long has hung or ended early.
constexpr std::chrono::seconds kKeyReadDeadline{10};

bool wait_until_read() {
  auto deadline = std::chrono::steady_clock::now() + kKeyReadDeadline;
  while (keypressed()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}
}  // namespace

// The thread starts here, so all_read_ must stay declared before thread_: members are initialised
// in that order, and run() may write the flag at once.
PacedTyping::PacedTyping(std::vector<Key> keys, std::chrono::milliseconds pause,
                         std::function<void(std::size_t)> between)
    : thread_(&PacedTyping::run, this, std::move(keys), pause, std::move(between)) {}

// Whatever `between` refers to must outlive this object, since the callback can run until the join
// returns.
PacedTyping::~PacedTyping() { thread_.join(); }

void PacedTyping::run(std::vector<Key> keys, std::chrono::milliseconds pause,
                      std::function<void(std::size_t)> between) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    feed_keys({keys[i]});
    if (!wait_until_read()) {
      // The remaining keys are never fed, and `between` is not called for this one.
      all_read_ = false;
      return;
    }
    std::this_thread::sleep_for(pause);  // a pace, not a wait for a state
    if (between) between(i);
  }
}

void ScreenTest::SetUp() {
  ASSERT_EQ(ttf_init(), 0);
  font = ttf_load_font(kSharedFontPath);
  ASSERT_NE(font, nullptr);
  ttf_set_font_size(font, 0, kMenuFontSize);
  ttf_text_mode(-1);  // as the menus leave it
  table.text_font = font;
  clear_keybuf();
  clear_bitmap(screen);
  // The member `dir` was constructed before SetUp, so the working folder is already in place when
  // logging starts.
  debug_log.set_enabled(1);
}

void ScreenTest::TearDown() {
  debug_log.set_enabled(0);
  clear_keybuf();
  ttf_destroy_font(font);
}

bool same_pixels(BITMAP* a, BITMAP* b) {
  // Sizes come first, so the loops read only pixels both bitmaps have.
  if (a->w != b->w || a->h != b->h) return false;
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w; ++x)
      if (getpixel(a, x, y) != getpixel(b, x, y)) return false;
  return true;
}

int differing_pixels(BITMAP* a, BITMAP* b, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (getpixel(a, x, y) != getpixel(b, x, y)) ++count;
  return count;
}

int count_colour(BITMAP* bmp, int colour, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (getpixel(bmp, x, y) == colour) ++count;
  return count;
}

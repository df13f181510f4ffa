// A working folder, the shared font at its menu size on a table, and a
// clean key buffer: what every high-score screen test starts from.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "scores/highscore_table.h"
#include "tests/support/temp_dir.h"
#include "ttf/ttf.h"

// One key as readkey() hands it over.
struct Key {
  int character;
  int scancode;
};

// The letters and digits of `text` as typed keys.
std::vector<Key> typed(const std::string& text);
Key enter_key();
// The keys of `a`, then those of `b`.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b);
Key backspace_key();
// Puts the keys into Allegro's buffer, in order.
void feed_keys(const std::vector<Key>& keys);
// Every key in the buffer, in order, and the buffer left empty.
std::vector<int> drain_keys();

// Types keys on a second thread, one at a time: each once the one before has
// been read and a pause has passed, so that a key loop on the test's thread
// makes many passes between keys. `between(i)` runs on the typing thread
// after key i has been read and the pause has passed. Joins when destroyed.
class PacedTyping {
 public:
  PacedTyping(std::vector<Key> keys, std::chrono::milliseconds pause,
              std::function<void(std::size_t)> between = nullptr);
  ~PacedTyping();
  // False when a key was not read within the deadline.
  bool all_read() const { return all_read_; }

 private:
  void run(std::vector<Key> keys, std::chrono::milliseconds pause, std::function<void(std::size_t)> between);
  std::atomic<bool> all_read_{true};
  std::thread thread_;
};

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Contents of the debug log written so far.
  std::string log_text() const { return dir.read("Data/Debug.txt"); }

  TempWorkDir dir;
  TrueTypeFont* font = nullptr;
  HighScoreTable table;
};

// True when the two bitmaps hold the same pixels.
bool same_pixels(BITMAP* a, BITMAP* b);
// Number of pixels that differ between the two bitmaps in the box
// [x0, x1) x [y0, y1).
int differing_pixels(BITMAP* a, BITMAP* b, int x0, int y0, int x1, int y1);
// Number of pixels of exactly `colour` in the box [x0, x1) x [y0, y1).
int count_colour(BITMAP* bmp, int colour, int x0, int y0, int x1, int y1);

// Helpers for the menu and credits tests: the game's font at its menu size,
// pixel comparisons on memory bitmaps and simulated keys.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <thread>

struct BITMAP;
struct TrueTypeFont;

// Vera at 20 by 20 pixels, loaded once for the whole test program.
TrueTypeFont* menu_test_font();

// Empties the key buffer, then queues each scancode as a key press.
void queue_keys(std::initializer_list<int> scancodes);

// Compares the w by h block of `actual` at (ax, ay) with `expected` at (0, 0).
::testing::AssertionResult same_block(BITMAP* actual, int ax, int ay, BITMAP* expected, int w, int h);
// Counts the pixels of `colour` in the w by h block at (x, y).
int count_colour(BITMAP* bmp, int x, int y, int w, int h, int colour);
// True when every pixel of the block has `colour`.
bool block_is(BITMAP* bmp, int x, int y, int w, int h, int colour);

// Presses one key again and again from another thread whenever the key
// buffer is empty, for as long as it lives: the way a player keeps hitting
// a key through the menus' clearing of the buffer.
class RepeatingKey {
 public:
  explicit RepeatingKey(int scancode);
  ~RepeatingKey();
  RepeatingKey(const RepeatingKey&) = delete;
  RepeatingKey& operator=(const RepeatingKey&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

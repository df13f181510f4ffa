// Boards, sprites, fonts and logs for the gameplay tests: solid-colour
// sprites of the game's sizes, an emptied field, and the debug log switched
// on in a temporary working folder.
#pragma once

#include <string>
#include <vector>

#include "game/board.h"
#include "tests/support/temp_dir.h"

struct BITMAP;
struct TrueTypeFont;

// Gives `board` a 640x480 back buffer and 24 solid sprites (20x20, bench
// 40x20, tree 40x40), each slot in its own colour; frees them again and
// leaves the board without bitmaps.
class TestSprites {
 public:
  explicit TestSprites(GameBoard& board);
  ~TestSprites();
  TestSprites(const TestSprites&) = delete;
  TestSprites& operator=(const TestSprites&) = delete;

  // The colour every pixel of sprite `slot` has.
  static int colour_of(int slot);

 private:
  GameBoard& board_;
};

// The free TrueType font the tests draw with, at `pixels` high; null when
// the layer or the font file is missing. The caller destroys it.
TrueTypeFont* load_test_font(int pixels);

// Every cell inside the wall ring becomes NONE: no snake, bottle or obstacle.
void empty_field(GameBoard& board);
// Takes the bottle off the board. False when there was none.
bool remove_bottle(GameBoard& board);
// A field with only the walls and a head of `length` at (x, y).
void start_alone(GameBoard& board, int x, int y, int heading, int length);
// Cells that are SNAKE or SNAKEHEAD.
int snake_cells(const GameBoard& board);

// Red pixels (the game-over box's text) in the block [x0, x1) by [y0, y1) of the screen.
int red_pixels(int x0, int x1, int y0, int y1);

// The debug log on, writing into a fresh working folder, off again after.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  // The log's lines so far.
  std::vector<std::string> lines() const;

 private:
  TempWorkDir dir_;
};

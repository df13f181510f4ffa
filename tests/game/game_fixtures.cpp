/*
 * Prepares a GameBoard for a test and reads back what the game did to its cells, its log and the
 * screen. TestSprites and LogCapture undo their setup in their destructors, so each must live as
 * long as the test needs it. The sprites borrow the board by reference, which therefore has to
 * outlive them.
 */
#include "tests/game/game_fixtures.h"

#include <allegro.h>

#include <sstream>

#include "diag/codes.h"
#include "diag/debug_log.h"
#include "ttf/ttf.h"

namespace {

const char* const kTestFontPath = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";

int sprite_width(int slot) { return slot == kBenchSprite || slot == kTreeSprite ? 40 : 20; }
int sprite_height(int slot) { return slot == kTreeSprite ? 40 : 20; }

}  // namespace

TestSprites::TestSprites(GameBoard& board) : board_(board) {
  board_.back_buffer = create_bitmap(640, 480);
  for (int slot = 0; slot < kSpriteCount; ++slot) {
    BITMAP* sprite = create_bitmap(sprite_width(slot), sprite_height(slot));
    // Both the bitmap and makecol follow the colour depth in force, so a later change of depth
    // would make colour_of disagree with these pixels.
    clear_to_color(sprite, colour_of(slot));
    board_.sprites[slot] = sprite;
  }
}

TestSprites::~TestSprites() {
  destroy_bitmap(board_.back_buffer);
  board_.back_buffer = nullptr;
  for (BITMAP*& sprite : board_.sprites) {
    destroy_bitmap(sprite);
    sprite = nullptr;
  }
}

// Red steps of 8 stay apart at 16 bits; none is black or magenta.
int TestSprites::colour_of(int slot) { return makecol(16 + 8 * slot, 128, 64); }

TrueTypeFont* load_test_font(int pixels) {
  if (ttf_init() != 0) return nullptr;
  TrueTypeFont* font = ttf_load_font(kTestFontPath);
  if (font) ttf_set_font_size(font, pixels, pixels);
  return font;
}

void empty_field(GameBoard& board) {
  // Starting at 1 and stopping before the last column and row leaves the wall ring standing.
  for (int x = 1; x < kBoardColumns - 1; ++x) {
    for (int y = 1; y < kBoardRows - 1; ++y) {
      BoardCell& c = board.cell(x, y);
      c.kind = NONE;
      c.direction = NONE;
      c.life = 0;
    }
  }
}

bool remove_bottle(GameBoard& board) {
  // Only the first bottle found is cleared.
  for (BoardCell& c : board.cells) {
    if (c.kind != BONUS) continue;
    c.kind = NONE;
    return true;
  }
  return false;
}

void start_alone(GameBoard& board, int x, int y, int heading, int length) {
  // Emptying comes first, since afterwards it would wipe the new head too.
  empty_field(board);
  board.start_snake(x, y, heading, length);
}

int snake_cells(const GameBoard& board) {
  int count = 0;
  for (const BoardCell& c : board.cells) count += c.kind == SNAKE || c.kind == SNAKEHEAD;
  return count;
}

// The folder member is built before this body runs and destroyed after the destructor's body, so
// the log is on only while the folder exists.
LogCapture::LogCapture() { debug_log.set_enabled(1); }

LogCapture::~LogCapture() { debug_log.set_enabled(0); }

std::vector<std::string> LogCapture::lines() const {
  std::istringstream in(dir_.read(DebugLog::path()));
  std::vector<std::string> result;
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

int red_pixels(int x0, int x1, int y0, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      int c = getpixel(screen, x, y);
      // Green and blue limits keep sprites out: slot 23 has red 200 but green 128, so it isn't
      // counted.
      count += getr(c) > 150 && getg(c) < 60 && getb(c) < 60;
    }
  }
  return count;
}

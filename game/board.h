// The GameBoard: the whole state of one game (grid, snake, score, speed,
// pause state, obstacles option) and the bitmaps and font it is drawn with.
#pragma once

#include <atomic>
#include <cstdint>

struct BITMAP;
struct TrueTypeFont;

constexpr int kBoardColumns = 32;
constexpr int kBoardRows = 24;
constexpr int kCellSize = 20;
constexpr int kCellCount = kBoardColumns * kBoardRows;

// Sprite slots: direction * kSnakeFrames + frame for the snake pictures.
constexpr int kSnakeFrames = 5;
constexpr int kBottleSprite = 20;
constexpr int kWallSprite = 21;
constexpr int kBenchSprite = 22;
constexpr int kTreeSprite = 23;
constexpr int kSpriteCount = 24;

constexpr int kStartColumn = 16;
constexpr int kStartRow = 12;
constexpr int kStartLength = 10;
constexpr int kDefaultSpeed = 10;
constexpr int kMinSpeed = 1;
constexpr int kMaxSpeed = 20;
constexpr int kBottleGrowth = 5;

struct BoardCell {
  int32_t kind;
  int32_t direction;  // heading with which the head entered; NONE when none
  int32_t life;       // steps the cell stays part of the snake
  int32_t frame;      // animation frame 0-4 of a snake cell
};

class GameBoard {
 public:
  // Seeds rand() from the clock and builds a fresh board: speed 10,
  // obstacles off, no bitmaps or font yet.
  GameBoard();

  // A fresh board for a new game; keeps speed and obstacles.
  void reset();
  // Puts the bottle on a random empty cell. A board without an empty cell
  // gets no bottle.
  void place_bonus();
  // Puts the head at (column, row), or at (16, 12) when that cell is taken.
  // A length of 0 or less means 10; an unknown heading means RIGHT.
  void start_snake(int column, int row, int direction, int length);
  // Adds `delta` to the speed when the result stays within 1-20.
  void change_speed(int delta);
  // One tree and two benches on random free spots inside the walls.
  void place_obstacles();
  // Appends the grid as 24 lines of 32 characters to the debug log (log on only).
  void write_board_map();

  // Reads at most one key: arrows steer (never straight back), P pauses until
  // P comes again, ESC asks to end the game. GAME_QUIT for ESC, else GAME_OK.
  int handle_keys();
  // Moves the head one cell and ages the body. GAME_OK while the snake lives,
  // GAME_QUIT when it ran into anything but an empty cell or the bottle; the
  // board is then final and must not be stepped again.
  int step();

  // Draws the whole board and the score into the back buffer and copies it to
  // the picture (ui/display). Does nothing without a back buffer; missing sprites are skipped.
  void render();
  // Puts "Paused" and the blue snake icon over the screen and waits for P.
  void show_pause();
  // The whole pause, as P and a lost focus start it: empties the key buffer,
  // stops the ticks, shows the pause screen until P (or a close of the
  // window) and lets the ticks run again. A focus lost meanwhile is forgotten.
  void pause();

  BoardCell& cell(int x, int y) { return cells[x * kBoardRows + y]; }
  const BoardCell& cell(int x, int y) const { return cells[x * kBoardRows + y]; }

  // Fields in their documented order; the game's other parts read them.
  BITMAP* back_buffer = nullptr;
  BITMAP* sprites[kSpriteCount] = {};
  int32_t score = 0;
  int32_t speed = kDefaultSpeed;
  std::atomic<int32_t> run_state;  // read by the timer thread
  int32_t obstacles = 0;
  TrueTypeFont* big_font = nullptr;
  BoardCell cells[kCellCount];  // column-major: cell (x, y) is x * 24 + y
  int32_t snake_length = 0;
  int32_t head_x = 0;
  int32_t head_y = 0;
  int32_t direction = 0;

 private:
  void build_fresh(bool constructing);
  bool has_empty_cell() const;
  bool has_bonus() const;
  void place_tree();
  void place_bench();
};

extern GameBoard game_board;

// The character of one cell in the board map.
char board_map_char(const BoardCell& cell);

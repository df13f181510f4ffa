// Drawing the board, the score box and the pause screen.
#include <allegro.h>
#include <gtest/gtest.h>

#include <atomic>

#include "diag/codes.h"
#include "game/board.h"
#include "tests/game/game_fixtures.h"
#include "ttf/ttf.h"

namespace {

// Height in pixels of the top row of cells, where the score is drawn over the wall.
constexpr int kScoreRowHeight = 20;

// Starts a test with an empty field inside the wall ring and a grey screen. Grey differs from the
// black field and from the sprite colours, so a pixel that was not drawn can be told from one
// drawn black.
class BoardRender : public ::testing::Test {
 protected:
  void SetUp() override {
    board.reset();
    empty_field(board);
    clear_to_color(screen, makecol(64, 64, 64));
  }

  // True when every pixel of the rectangle on the screen has `colour`.
  static bool filled(int x0, int y0, int w, int h, int colour) {
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) {
        if (getpixel(screen, x, y) != colour) return false;
      }
    }
    return true;
  }
  // Samples the middle of a 20-pixel cell: cell (1, 12) is read at (30, 250).
  static int pixel_at_cell(int x, int y) { return getpixel(screen, x * kCellSize + 10, y * kCellSize + 10); }

  GameBoard board;
  // Declared after the board because it keeps a reference to it and clears the board's bitmap
  // pointers when destroyed.
  TestSprites sprites{board};
};

TEST_F(BoardRender, EmptyBoardShowsOnlyTheWallRingAndTheScore) {
  board.render();
  const int wall = TestSprites::colour_of(kWallSprite);
  int score_pixels = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      int colour = getpixel(screen, x, y);
      bool in_wall = x < 20 || x >= 620 || y < 20 || y >= 460;
      bool in_score = y < kScoreRowHeight && x < 192;
      // Black in the score area is text. The other pixels there fall through to the check below
      // and must still show the wall, so the text has no background of its own.
      if (in_score && colour == 0) {
        ++score_pixels;
        continue;
      }
      // An assertion that stops the test at the first wrong pixel instead of reporting thousands.
      ASSERT_EQ(colour, in_wall ? wall : 0) << "pixel " << x << ", " << y;
    }
  }
  EXPECT_GT(score_pixels, 100);
}

TEST_F(BoardRender, EachKindIsDrawnWithItsSprite) {
  struct Case {
    int kind, direction, frame, slot;  // slot -1: nothing drawn
  };
  const Case cases[] = {
      {SNAKE, LEFT, 3, 8},       {SNAKEHEAD, DOWN, 4, 19},
      {SNAKE, RIGHT, 0, 0},      {BONUS, NONE, 0, kBottleSprite},
      {NONE, NONE, 0, -1},       {TREE_BODY, NONE, 0, -1},
      {BENCH_BODY, NONE, 0, -1}, {999, NONE, 0, -1},
      {SNAKE, NONE, 2, -1},  // a body cell without a heading has no picture
  };
  // A snake's slot is its direction times the frames per direction, plus the frame: LEFT (1) with
  // frame 3 is slot 8, DOWN (3) with frame 4 is slot 19. One cell serves all cases, so those
  // expecting black also show that the previous picture is wiped.
  for (const Case& c : cases) {
    BoardCell& cell = board.cell(5, 5);
    cell.kind = c.kind;
    cell.direction = c.direction;
    cell.frame = c.frame;
    board.render();
    int expected = c.slot < 0 ? 0 : TestSprites::colour_of(c.slot);
    EXPECT_TRUE(filled(100, 100, 20, 20, expected)) << "kind " << c.kind << " slot " << c.slot;
  }
}

TEST_F(BoardRender, TreesAndBenchesAreDrawnWholeFromTheirHeadCells) {
  board.cell(5, 5).kind = TREE_HEAD;
  board.cell(6, 5).kind = TREE_BODY;
  board.cell(5, 6).kind = TREE_BODY;
  board.cell(6, 6).kind = TREE_BODY;
  board.cell(10, 10).kind = BENCH_HEAD;
  board.cell(11, 10).kind = BENCH_BODY;
  board.render();
  // The tree covers two by two cells from (5, 5), which is 40 pixels square from (100, 100). The
  // black strips beside and below it show that the body cells draw nothing of their own.
  EXPECT_TRUE(filled(100, 100, 40, 40, TestSprites::colour_of(kTreeSprite)));
  EXPECT_TRUE(filled(140, 100, 20, 40, 0));
  EXPECT_TRUE(filled(100, 140, 40, 20, 0));
  EXPECT_TRUE(filled(200, 200, 40, 20, TestSprites::colour_of(kBenchSprite)));
  EXPECT_TRUE(filled(200, 220, 40, 20, 0));
  EXPECT_TRUE(filled(240, 200, 20, 20, 0));
}

TEST_F(BoardRender, AfterADeathTheHeadCellIsBodyAndTheKillerKeepsItsLook) {
  start_alone(board, 2, 12, LEFT, 10);
  ASSERT_EQ(board.step(), GAME_OK);
  // The first step moves the head from column 2 to column 1; the second meets the wall in column 0
  // and ends the game.
  ASSERT_EQ(board.step(), GAME_QUIT);
  board.render();
  const BoardCell& last = board.cell(1, 12);
  EXPECT_EQ(last.kind, SNAKE);
  EXPECT_EQ(pixel_at_cell(1, 12), TestSprites::colour_of(LEFT * kSnakeFrames + last.frame));
  EXPECT_EQ(pixel_at_cell(0, 12), TestSprites::colour_of(kWallSprite));
}

TEST_F(BoardRender, MissingSpritesAndMissingBackBufferAreSkipped) {
  BITMAP* wall = board.sprites[kWallSprite];
  board.sprites[kWallSprite] = nullptr;
  board.render();
  // The pointer goes back before the fixture ends, because TestSprites frees whatever the board
  // holds at that time.
  board.sprites[kWallSprite] = wall;
  EXPECT_EQ(pixel_at_cell(0, 12), 0);

  BITMAP* back_buffer = board.back_buffer;
  board.back_buffer = nullptr;
  // Painted grey again so that the check below can tell an untouched screen from one drawn black.
  clear_to_color(screen, makecol(64, 64, 64));
  board.render();
  board.back_buffer = back_buffer;
  EXPECT_TRUE(filled(0, 0, 640, 480, makecol(64, 64, 64)));
}

// Black text pixels in the top row between two x positions.
int score_pixels_between(int x0, int x1) {
  int count = 0;
  for (int y = 0; y < kScoreRowHeight; ++y) {
    for (int x = x0; x < x1; ++x) count += getpixel(screen, x, y) == 0;
  }
  return count;
}

TEST_F(BoardRender, ScoreBoxShowsLongScoresWhole) {
  // "Score : 123456" is 14 characters of 8 pixels, drawn twice as wide: the
  // last digit ends at x = 224, beyond a box sized for "Score : 1000".
  board.score = 123456;
  board.render();
  EXPECT_GT(score_pixels_between(208, 224), 10);
  EXPECT_EQ(score_pixels_between(224, 640), 0);
  // "Score : 7" takes 9 characters of 16 pixels and ends at x = 144, so black beyond 160 would be
  // left over from the longer score.
  board.score = 7;
  board.render();
  EXPECT_EQ(score_pixels_between(160, 640), 0);
}

// ---- Pause screen --------------------------------------------------------

std::atomic<bool> pause_answered{false};

void answer_pause() {
  // The timer goes on firing until it is removed; the flag lets the keys be pressed once.
  if (pause_answered) return;
  pause_answered = true;
  simulate_keypress(KEY_ESC << 8);
  simulate_keypress(KEY_SPACE << 8);
  simulate_keypress(KEY_P << 8);
}

// Shows the pause and lets a timer press ESC, SPACE and then P.
void show_pause_until_p(GameBoard& board) {
  // A key left over from earlier could end the pause before the timer has answered it.
  clear_keybuf();
  pause_answered = false;
  // On failure this returns from the helper before show_pause, which would otherwise wait for a P
  // that nobody presses.
  ASSERT_EQ(install_int(answer_pause, 20), 0);
  board.show_pause();
  remove_int(answer_pause);
  EXPECT_TRUE(pause_answered);
  EXPECT_FALSE(keypressed()) << "the pause ends on P after dropping the rest";
}

TEST_F(BoardRender, PauseIconTurnsGreenBlueAndLimitsTheBlue) {
  // Slot 0 is repainted in three bands of 7, 7 and 6 rows. The fixture builds new sprites for the
  // next test, so nothing has to be restored.
  BITMAP* snake = board.sprites[0];
  rectfill(snake, 0, 0, 19, 6, makecol(0, 255, 0));     // brightest green
  rectfill(snake, 0, 7, 19, 13, makecol(40, 180, 20));  // ordinary green
  rectfill(snake, 0, 14, 19, 19, makecol(255, 0, 0));   // not green: kept
  show_pause_until_p(board);
  EXPECT_TRUE(filled(30, 30, 20, 7, makecol(0, 0, 255)));
  // Row 10 of the icon, inside the ordinary green band. The bounds are loose because the screen
  // may not hold the exact shade.
  int ordinary = getpixel(screen, 40, 40);
  EXPECT_GT(getb(ordinary), 170);
  EXPECT_LT(getg(ordinary), 60);
  EXPECT_TRUE(filled(30, 44, 20, 6, makecol(255, 0, 0)));
  EXPECT_EQ(getpixel(screen, 29, 40), makecol(64, 64, 64));
  EXPECT_EQ(getpixel(screen, 50, 40), makecol(64, 64, 64));
}

TEST_F(BoardRender, PauseShowsPausedCentredOverTheBoard) {
  TrueTypeFont* big = load_test_font(80);
  ASSERT_NE(big, nullptr);
  board.big_font = big;
  show_pause_until_p(board);
  // The board lets go of the font first; the test still needs it to measure the word and then
  // destroys it.
  board.big_font = nullptr;
  int w = ttf_text_length(big, "Paused");
  int h = ttf_get_font_height(big);
  ttf_destroy_font(big);
  int left = 320 - w / 2;
  int top = 240 - h / 2;
  int letters = 0;
  int see_through = 0;
  for (int y = top; y < top + h; ++y) {
    for (int x = left; x < left + w; ++x) {
      int c = getpixel(screen, x, y);
      // The letters are yellow, so strong red and green with little blue counts as a letter pixel.
      letters += getr(c) > 230 && getg(c) > 180 && getb(c) < 40;
      see_through += c == makecol(64, 64, 64);
    }
  }
  EXPECT_GT(letters, 500);
  EXPECT_GT(see_through, w * h / 3) << "the background between the letters is not drawn";
  // Below the icon and above the word the board stays as it was.
  EXPECT_TRUE(filled(0, 50, 640, top - 50, makecol(64, 64, 64)));
}

}  // namespace

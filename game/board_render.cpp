// Drawing the board and the pause screen.
#include <allegro.h>

#include <algorithm>
#include <cstdio>

#include "diag/codes.h"
#include "game/board.h"
#include "game/game_loop.h"
#include "platform/display.h"
#include "platform/key_wait.h"
#include "platform/picture_size.h"
#include "platform/window_events.h"
#include "ttf/ttf.h"

namespace {

// The board fills the picture.
constexpr int kScreenWidth = kPictureWidth;
constexpr int kScreenHeight = kPictureHeight;
static_assert(kBoardColumns * kCellSize == kPictureWidth && kBoardRows * kCellSize == kPictureHeight);
// The score box is sized for a score of four digits at least and drawn twice
// as wide and one cell high over the top wall row.
const char* const kScoreSample = "Score : 1000";
constexpr int kScoreStretch = 2;
constexpr int kPauseIconSize = 20;
constexpr int kPauseIconX = 30;
constexpr int kPauseIconY = 30;
constexpr int kPausedSprite = 0;  // the first RIGHT snake frame

int mask_colour() { return makecol(255, 0, 255); }

// The sprite slot a cell is drawn with, or -1 when nothing is drawn there.
// Body cells of trees and benches are covered by their head's sprite.
int sprite_slot(const BoardCell& c) {
  switch (c.kind) {
    case SNAKE:
    case SNAKEHEAD:
      if (c.direction < RIGHT || c.direction > DOWN || c.frame < 0 || c.frame >= kSnakeFrames) return -1;
      return c.direction * kSnakeFrames + c.frame;
    case BONUS:
      return kBottleSprite;
    case WALL:
      return kWallSprite;
    case TREE_HEAD:
      return kTreeSprite;
    case BENCH_HEAD:
      return kBenchSprite;
    default:
      return -1;
  }
}

void draw_cells(const GameBoard& board) {
  for (int x = 0; x < kBoardColumns; ++x) {
    for (int y = 0; y < kBoardRows; ++y) {
      int slot = sprite_slot(board.cell(x, y));
      if (slot < 0 || !board.sprites[slot]) continue;
      draw_sprite(board.back_buffer, board.sprites[slot], x * kCellSize, y * kCellSize);
    }
  }
}

// Black score text over the top-left wall cells; the box grows with the
// text so that a long score is shown whole.
void draw_score(BITMAP* target, int score) {
  char text[32];
  std::snprintf(text, sizeof text, "Score : %d", score);
  int width = std::max(text_length(font, kScoreSample), text_length(font, text));
  BITMAP* box = create_bitmap(width, text_height(font));
  if (!box) return;
  clear_to_color(box, mask_colour());
  textout_ex(box, font, text, 0, 0, makecol(0, 0, 0), -1);
  stretch_sprite(target, box, 0, 0, kScoreStretch * box->w, kCellSize);
  destroy_bitmap(box);
}

}  // namespace

void GameBoard::render() {
  if (!back_buffer) return;
  clear_bitmap(back_buffer);
  draw_cells(*this);
  draw_score(back_buffer, score);
  BITMAP* picture = display_picture();
  if (!picture) return;
  blit(back_buffer, picture, 0, 0, 0, 0, kScreenWidth, kScreenHeight);
  display_present();
}

namespace {

// "Paused" in the big font on a magenta (see-through) background, or null.
BITMAP* make_paused_text(const TrueTypeFont* big_font) {
  if (!big_font) return nullptr;
  BITMAP* text = create_bitmap(ttf_text_length(big_font, "Paused"), ttf_get_font_height(big_font));
  if (!text) return nullptr;
  clear_bitmap(text);
  ttf_textout_aa(text, big_font, "Paused", 0, 0, makecol(255, 200, 4));
  // Only the untouched background turns see-through; the letters' blended
  // edges keep their colour.
  for (int y = 0; y < text->h; ++y) {
    for (int x = 0; x < text->w; ++x) {
      if (getpixel(text, x, y) == 0) putpixel(text, x, y, mask_colour());
    }
  }
  return text;
}

// Green turns blue: the components rotate, and blue gets a little brighter.
int recoloured(int colour) {
  int r = getr(colour);
  int g = getg(colour);
  int b = getb(colour);
  if (g > b && g > r) return makecol(b, r, std::min(g + 5, 255));
  return makecol(r, g, b);
}

// A blue copy of the snake's first picture, or null.
BITMAP* make_pause_icon(BITMAP* snake) {
  if (!snake) return nullptr;
  BITMAP* icon = create_bitmap(kPauseIconSize, kPauseIconSize);
  if (!icon) return nullptr;
  clear_bitmap(icon);
  for (int y = 0; y < snake->h; ++y) {
    for (int x = 0; x < snake->w; ++x) putpixel(icon, x, y, recoloured(getpixel(snake, x, y)));
  }
  return icon;
}

}  // namespace

void GameBoard::show_pause() {
  BITMAP* picture = display_picture();
  if (picture) {
    BITMAP* icon = make_pause_icon(sprites[kPausedSprite]);
    if (icon) {
      draw_sprite(picture, icon, kPauseIconX, kPauseIconY);
      destroy_bitmap(icon);
    }
    BITMAP* text = make_paused_text(big_font);
    if (text) {
      draw_sprite(picture, text, kScreenWidth / 2 - text->w / 2, kScreenHeight / 2 - text->h / 2);
      destroy_bitmap(text);
    }
    display_present();
  }
  wait_for_key(KEY_P);
}

void GameBoard::pause() {
  drop_keys();
  // The timer counts no ticks while paused, so the snake does not jump
  // ahead when the game goes on.
  run_state = DISABLED;
  hold_game_timer();
  show_pause();
  release_game_timer();
  // A focus lost while paused changes nothing: the pause was already there.
  focus_lost_since_asked();
  run_state = ENABLED;
}

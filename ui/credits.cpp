#include "ui/credits.h"

#include <allegro.h>

#include <algorithm>

#include "build_settings.h"
#include "diag/codes.h"
#include "platform/display.h"
#include "platform/wake.h"
#include "platform/window_events.h"
#include "ttf/ttf.h"
#include "ui/menu.h"

BITMAP* credits_logo = nullptr;
std::atomic<int> credits_ticks{0};

namespace {

constexpr int kCentreX = kCreditsWidth / 2;
constexpr int kLogoY = 800;
constexpr int kMenuFontSize = 20;

struct CreditsLine {
  int y;
  int size;
  int red, green, blue;
  const char* text;
};

// Top to bottom; the three headline lines are larger than the names.
const CreditsLine kCreditsLines[] = {
    {0, 40, 123, 255, 64, "Bramwick 0.1 BETA"},
    {50, 40, 255, 205, 4, "Credits"},
    {100, 40, 255, 205, 4, "Quillmoor Entertainment"},
    {200, 30, 255, 0, 0, "Programming"},
    {250, 30, 255, 205, 4, "MC Tarnik"},
    {350, 30, 255, 0, 0, "Graphics"},
    {400, 30, 255, 205, 4, "DJ Velmarud"},
    {500, 30, 255, 0, 0, "Music & Sounds"},
    {550, 30, 255, 205, 4, "DJ Brisko"},
    {650, 30, 255, 0, 0, "Betatesting"},
    {700, 30, 255, 205, 4, "Quillmoor SQaD"},
    {750, 30, 255, 205, 4, "Lumo"},
    {1000, 30, 255, 0, 0, kWebAddress},
    {1050, 30, 255, 0, 0, kEmailAddress},
};

}  // namespace

void credits_tick() {
  ++credits_ticks;
  wake_signal();
}

void compose_credits(BITMAP* canvas, TrueTypeFont* font, BITMAP* logo) {
  clear_bitmap(canvas);
  if (font) {
    for (const CreditsLine& line : kCreditsLines) {
      ttf_set_font_size(font, 0, line.size);
      const int colour = makecol(line.red, line.green, line.blue);
      ttf_textout_centre_aa(canvas, font, line.text, kCentreX, line.y, colour);
    }
  }
  // Last, so that a tall logo covers the address lines rather than the reverse.
  if (logo) draw_sprite(canvas, logo, kCentreX - logo->w / 2, kLogoY);
}

void draw_credits_pass(BITMAP* target, BITMAP* canvas, int offset) {
  int top = kPictureHeight - offset;
  draw_sprite(target, canvas, 0, top);
  // Once its lower edge is on the screen the canvas no longer covers what the
  // passes before drew there; a pass that moves it further than its black
  // bottom rows would leave a strip of the last line behind.
  int below = top + canvas->h;
  if (below < target->h) rectfill(target, 0, std::max(below, 0), target->w - 1, target->h - 1, 0);
}

namespace {

// Nothing moves between ticks: the screen sleeps until one comes, or a key.
void wait_for_tick_or_key() {
  while (credits_ticks <= 0 && !keypressed() && !window_closing()) wake_wait();
}

}  // namespace

int scroll_credits(BITMAP* canvas) {
  int offset = 0;
  for (;;) {
    while (credits_ticks > 0) {
      --credits_ticks;
      ++offset;
    }
    draw_credits_pass(display_picture(), canvas, offset);
    display_present();
    if (keypressed() && (readkey() >> 8) == KEY_ESC) break;
    if (offset >= kCreditsScrollDistance || window_closing()) break;
    wait_for_tick_or_key();
  }
  return offset;
}

int show_credits(TrueTypeFont* font) {
  BITMAP* canvas = create_bitmap(kCreditsWidth, kCreditsHeight);
  clear_bitmap(display_picture());
  if (canvas) {
    compose_credits(canvas, font, credits_logo);
    install_int_ex(credits_tick, BPS_TO_TIMER(kCreditsTickRate));
    scroll_credits(canvas);
    remove_int(credits_tick);
    destroy_bitmap(canvas);
  }
  clear_bitmap(display_picture());
  display_present();
  if (font) ttf_set_font_size(font, 0, kMenuFontSize);
  return MENU_REDRAW;
}

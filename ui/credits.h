// The credits screen: the makers' names composed on a tall canvas that
// scrolls up the screen at the pace of a 90 Hz timer.
#pragma once

#include <atomic>

#include "platform/picture_size.h"

struct BITMAP;
struct TrueTypeFont;

// Size of the credits canvas and how far it scrolls before the screen ends.
constexpr int kCreditsWidth = kPictureWidth;
constexpr int kCreditsHeight = 1100;
constexpr int kCreditsScrollDistance = 1550;
// Scroll steps (pixels) per second.
constexpr int kCreditsTickRate = 90;

// The "Logo" picture, set by resource loading; null leaves the logo out.
extern BITMAP* credits_logo;
// Timer ticks not yet turned into scroll steps. Raised on the timer thread,
// taken on the main thread; never reset, so late ticks carry over.
extern std::atomic<int> credits_ticks;

// The timer callback: adds one to credits_ticks.
void credits_tick();

// The "Credits" row's screen: shows the credits in `font` (the menus'; null
// draws no text) until ESC or the end of the scroll, clears the screen and
// leaves the font at size 20. Returns MENU_REDRAW. Without a canvas nothing
// scrolls.
int show_credits(TrueTypeFont* font);

// Draws every credits line (sizes 40 and 30, centred on x 320) and, when
// there is one, the logo on a cleared 640x1100 canvas. The font is left at
// size 30; without a font only the logo is drawn.
void compose_credits(BITMAP* canvas, TrueTypeFont* font, BITMAP* logo);

// One pass of the scroll: `canvas` on `target` with its top at 480 - offset,
// and black wherever the canvas does not reach below it.
void draw_credits_pass(BITMAP* target, BITMAP* canvas, int offset);

// Draws `canvas` on the picture (ui/display) with its top at 480 - offset on every pass,
// the offset growing by one per credits tick, until ESC is read (other keys
// are dropped), the offset reaches 1550 or the window is to close. Returns
// the offset reached.
int scroll_credits(BITMAP* canvas);

// The one place that owns the real screen. Every screen of the game draws on
// one picture of the game's own size (640 by 480) at the game's own colour
// depth; presenting shows it on the screen or window the driver gave,
// converted to the screen's depth and fitted as ui/picture_fit says (a whole
// factor of 2 or more where one fits, else filtered to the largest size of
// its shape), centred, with black around it.
#pragma once

#include "platform/picture_fit.h"

struct BITMAP;

// How the player asked for the display on the command line.
struct DisplayRequest {
  bool window = false;  // -window: a window instead of the full screen
  int scale = 0;        // -scale N: 1 to 4 fixes the factor; kScaleFit the filtered fit; 0 chooses
};

// Sets a graphics mode for a width x height picture and makes the picture
// (black) at the current colour depth. The mode has the picture's depth, or
// the desktop's when that is 8 bits (with a colour cube palette) or 15.
// Full screen: the desktop's own resolution, so the monitor never switches.
// Window: as window_size says for the request, within nine tenths of the
// desktop. When that cannot be had, set_gfx_mode(GFX_AUTODETECT, width,
// height, 0, 0). Returns 0, or 1 when no mode could be set or the picture not
// be made. Opening again replaces the mode and the picture.
int display_open(const DisplayRequest& request, int width, int height);

// What display_switch_window did.
constexpr int kDisplaySwitched = 0;  // the other of window and full screen is set
constexpr int kDisplayKept = 1;      // that could not be had; the mode is as it was
constexpr int kDisplayLost = 2;      // no mode could be set again: nothing shows

// Sets the mode again with the choice of window or full screen turned over,
// the rest of display_open's request kept, and shows the same picture (the
// same bitmap, with all it holds) whole on it. When the other mode cannot be
// had, the one before is set again. Does nothing but return kDisplayKept
// before display_open.
int display_switch_window();

// The picture every screen draws on. Before display_open (unit tests, timing
// programs) it is `screen` itself.
BITMAP* display_picture();

// Shows what changed in the picture since the last present. Does nothing
// before display_open.
void display_present();

// The one place that owns the real screen. Every screen of the game draws on
// one picture of the game's own size (640 by 480); presenting shows it on
// the screen or window the driver gave, enlarged by the largest whole factor
// that fits (each pixel an N by N block), centred, with black around it.
#pragma once

struct BITMAP;

// How the player asked for the display on the command line.
struct DisplayRequest {
  bool window = false;  // -window: a window instead of the full screen
  int scale = 0;        // -scale N: 1 to 4 fixes the factor; 0 takes the largest that fits
};

// Sets a graphics mode at the current colour depth for a width x height
// picture and makes the picture (black). Full screen: the desktop's own
// resolution, so the monitor never switches. Window: width x height times the
// requested factor, or the largest whose window fits within nine tenths of
// the desktop. When that cannot be had, set_gfx_mode(GFX_AUTODETECT, width,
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

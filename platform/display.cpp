#include "platform/display.h"

#include <allegro.h>

#include "platform/background_thread.h"
#include "platform/depth_convert.h"
#include "platform/picture_fit.h"
#include "platform/picture_presenter.h"
#include "platform/x_connection.h"

namespace {

BITMAP* picture = nullptr;
// Never destroyed: the library shuts down before static objects are, and the
// picture lives as long as the process, like everything made at start-up.
PicturePresenter& presenter = *new PicturePresenter;
DisplayRequest current_request;  // what display_open was asked, window or not as now

// The depth of the screen's mode. A screen of 8 or 15 bits gets a mode of
// its own depth, converted to by the presenter: the library's own conversion
// to them shows the game's colours wrongly. Other screens take the picture's
// depth, which the library shows right.
int mode_depth(int picture_depth) {
  const int desktop = desktop_color_depth();
  return desktop == 8 || desktop == 15 ? desktop : picture_depth;
}

// A mode as large as the desktop, or a window of the requested size; false
// when neither could be set.
bool set_preferred_mode(const DisplayRequest& request, int width, int height) {
  int desktop_w = 0;
  int desktop_h = 0;
  const bool desktop_known = get_desktop_resolution(&desktop_w, &desktop_h) == 0;
  if (request.window) {
    int window_w = width;
    int window_h = height;
    if (desktop_known) window_size(desktop_w, desktop_h, width, height, request.scale, &window_w, &window_h);
    return set_gfx_mode(GFX_AUTODETECT_WINDOWED, window_w, window_h, 0, 0) == 0;
  }
  if (!desktop_known) return false;
  return set_gfx_mode(GFX_AUTODETECT_FULLSCREEN, desktop_w, desktop_h, 0, 0) == 0;
}

// Sets a mode at `depth` (with the library's own choice of mode as the last
// resort when `fallback`); the current colour depth is left as it was, for
// the bitmaps the game makes.
bool set_mode_at(const DisplayRequest& request, int width, int height, int depth, bool fallback) {
  const int picture_depth = get_color_depth();
  set_color_depth(depth);
  const bool set = set_preferred_mode(request, width, height) ||
                   (fallback && set_gfx_mode(GFX_AUTODETECT, width, height, 0, 0) == 0);
  set_color_depth(picture_depth);
  return set;
}

// Gets the new mode ready for `made`: the palette of an 8-bit screen, black,
// and the presenter placed for `request`.
bool start_presenting(const DisplayRequest& request, BITMAP* made, int depth) {
  if (depth == 8) {
    PALETTE cube;
    colour_cube_palette(cube);
    set_palette(cube);
  }
  clear_bitmap(screen);
  return presenter.start(made, fit_picture(SCREEN_W, SCREEN_H, made->w, made->h, request.scale), depth);
}

void release_picture() {
  presenter.stop();
  if (picture) destroy_bitmap(picture);
  picture = nullptr;
}

}  // namespace

int display_open(const DisplayRequest& request, int width, int height) {
  release_picture();
  const int depth = mode_depth(get_color_depth());
  if (!set_mode_at(request, width, height, depth, true)) return 1;
  BITMAP* made = create_bitmap(width, height);
  if (!made) return 1;
  clear_bitmap(made);
  if (!start_presenting(request, made, depth)) {
    destroy_bitmap(made);
    return 1;
  }
  picture = made;
  current_request = request;
  return 0;
}

int display_switch_window() {
  if (!picture) return kDisplayKept;
  presenter.stop();
  DisplayRequest turned = current_request;
  turned.window = !turned.window;
  const int depth = mode_depth(get_color_depth());
  int result = kDisplaySwitched;
  if (set_mode_at(turned, picture->w, picture->h, depth, false)) {
    current_request = turned;
  } else if (set_mode_at(current_request, picture->w, picture->h, depth, true)) {
    result = kDisplayKept;
  } else {
    return kDisplayLost;
  }
  if (!start_presenting(current_request, picture, depth)) return kDisplayLost;
  display_present();
  return result;
}

BITMAP* display_picture() { return picture ? picture : screen; }

void display_present() {
  if (picture) presenter.present(picture, screen);
  // Sent from here, the picture costs the background thread no pass; a pass
  // sends it where that cannot be done.
  if (!x_connection_send_drawing()) background_thread_nudge();
}

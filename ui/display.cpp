#include "ui/display.h"

#include <allegro.h>

#include "ui/background_thread.h"
#include "ui/picture_fit.h"
#include "ui/picture_presenter.h"

namespace {

BITMAP* picture = nullptr;
// Never destroyed: the library shuts down before static objects are, and the
// picture lives as long as the process, like everything made at start-up.
PicturePresenter& presenter = *new PicturePresenter;
DisplayRequest current_request;  // what display_open was asked, window or not as now

// A mode as large as the desktop, or a window enlarged by a whole factor;
// false when neither could be set.
bool set_preferred_mode(const DisplayRequest& request, int width, int height) {
  int desktop_w = 0;
  int desktop_h = 0;
  const bool desktop_known = get_desktop_resolution(&desktop_w, &desktop_h) == 0;
  if (request.window) {
    int factor = request.scale;
    if (factor <= 0) factor = desktop_known ? window_factor(desktop_w, desktop_h, width, height) : 1;
    return set_gfx_mode(GFX_AUTODETECT_WINDOWED, width * factor, height * factor, 0, 0) == 0;
  }
  // A desktop smaller than the picture would cut it; the picture's own mode
  // is asked for then.
  if (!desktop_known || desktop_w < width || desktop_h < height) return false;
  return set_gfx_mode(GFX_AUTODETECT_FULLSCREEN, desktop_w, desktop_h, 0, 0) == 0;
}

void release_picture() {
  presenter.stop();
  if (picture) destroy_bitmap(picture);
  picture = nullptr;
}

}  // namespace

int display_open(const DisplayRequest& request, int width, int height) {
  release_picture();
  if (!set_preferred_mode(request, width, height) && set_gfx_mode(GFX_AUTODETECT, width, height, 0, 0) != 0) {
    return 1;
  }
  clear_bitmap(screen);
  BITMAP* made = create_bitmap(width, height);
  if (!made) return 1;
  clear_bitmap(made);
  if (!presenter.start(made, fit_picture(SCREEN_W, SCREEN_H, width, height, request.scale))) {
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
  int result = kDisplaySwitched;
  if (set_preferred_mode(turned, picture->w, picture->h)) {
    current_request = turned;
  } else if (set_preferred_mode(current_request, picture->w, picture->h) ||
             set_gfx_mode(GFX_AUTODETECT, picture->w, picture->h, 0, 0) == 0) {
    result = kDisplayKept;
  } else {
    return kDisplayLost;
  }
  clear_bitmap(screen);
  if (!presenter.start(picture,
                       fit_picture(SCREEN_W, SCREEN_H, picture->w, picture->h, current_request.scale)))
    return kDisplayLost;
  display_present();
  return result;
}

BITMAP* display_picture() { return picture ? picture : screen; }

void display_present() {
  if (picture) presenter.present(picture, screen);
  background_thread_nudge();  // the pass sends the picture to the server
}

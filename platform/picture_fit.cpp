/*
 * Works out, in integers and without keeping any state, how large the picture appears and where it
 * starts. fit_picture sends a request either to whole_fit, for a whole factor, or to filtered_fit,
 * which turns to whole_fit when its size comes out as an exact multiple. window_size makes a
 * similar choice for a window, but measures against a reduced desktop and gives a size without a
 * position.
 */
#include "platform/picture_fit.h"

#include <algorithm>

namespace {

// The window keeps a margin for the desktop's panels and the window's frame.
constexpr int kWindowShareTenths = 9;

// The largest size of the picture's shape within room_w x room_h, at least
// one pixel each way.
void shape_within(int room_w, int room_h, int picture_w, int picture_h, int* width, int* height) {
  // Compare room_w / room_h with picture_w / picture_h without rounding.
  if (static_cast<long long>(room_w) * picture_h <= static_cast<long long>(room_h) * picture_w) {
    *width = room_w;
    *height = static_cast<int>(static_cast<long long>(room_w) * picture_h / picture_w);
  } else {
    *height = room_h;
    *width = static_cast<int>(static_cast<long long>(room_h) * picture_w / picture_h);
  }
  *width = std::max(1, *width);
  *height = std::max(1, *height);
}

PictureFit whole_fit(int screen_w, int screen_h, int picture_w, int picture_h, int factor) {
  PictureFit fit;
  fit.factor = factor;
  fit.width = picture_w * factor;
  fit.height = picture_h * factor;
  fit.x = (screen_w - fit.width) / 2;
  fit.y = (screen_h - fit.height) / 2;
  return fit;
}

PictureFit filtered_fit(int screen_w, int screen_h, int picture_w, int picture_h) {
  PictureFit fit;
  shape_within(screen_w, screen_h, picture_w, picture_h, &fit.width, &fit.height);
  // The size can land on an exact multiple: 640 x 480 on 1280 x 1024 gives 1280 x 960, so both
  // sides divide to 2 and the result is factor 2 at y = 32. On 1920 x 1080 it gives 1440 x 1080,
  // which 640 does not divide, so it stays filtered.
  if (fit.width % picture_w == 0 && fit.width / picture_w == fit.height / picture_h &&
      fit.height % picture_h == 0) {
    return whole_fit(screen_w, screen_h, picture_w, picture_h, fit.width / picture_w);
  }
  fit.filtered = true;
  fit.factor = 0;
  fit.x = (screen_w - fit.width) / 2;
  fit.y = (screen_h - fit.height) / 2;
  return fit;
}

}  // namespace

int largest_factor(int room_w, int room_h, int picture_w, int picture_h) {
  // Keeps the divisions below from dividing by zero.
  if (picture_w <= 0 || picture_h <= 0) return 1;
  return std::max(1, std::min(room_w / picture_w, room_h / picture_h));
}

int window_factor(int desktop_w, int desktop_h, int picture_w, int picture_h) {
  return largest_factor(desktop_w * kWindowShareTenths / 10, desktop_h * kWindowShareTenths / 10, picture_w,
                        picture_h);
}

PictureFit fit_picture(int screen_w, int screen_h, int picture_w, int picture_h, int wanted) {
  const bool fits_whole = screen_w >= picture_w && screen_h >= picture_h;
  const int largest = largest_factor(screen_w, screen_h, picture_w, picture_h);
  // A 1024 x 768 screen holds a 640 x 480 picture only once, so wanted 0 filters it up to the full
  // screen, while wanted 1 keeps it at 640 x 480.
  if (!fits_whole || wanted == kScaleFit || (wanted == 0 && largest < 2))
    return filtered_fit(screen_w, screen_h, picture_w, picture_h);
  return whole_fit(screen_w, screen_h, picture_w, picture_h,
                   wanted > 0 ? std::min(wanted, largest) : largest);
}

void window_size(int desktop_w, int desktop_h, int picture_w, int picture_h, int wanted, int* width,
                 int* height) {
  if (wanted == kScaleFit || desktop_w < picture_w || desktop_h < picture_h) {
    shape_within(desktop_w * kWindowShareTenths / 10, desktop_h * kWindowShareTenths / 10, picture_w,
                 picture_h, width, height);
    return;
  }
  const int largest = window_factor(desktop_w, desktop_h, picture_w, picture_h);
  const int factor = wanted > 0 ? std::min(wanted, largest) : largest;
  *width = picture_w * factor;
  *height = picture_h * factor;
}

/*
 * Divides the room by the picture along both axes in whole numbers and takes the smaller result,
 * so the enlarged picture fits in width and height alike.
 */
#include "ui/picture_fit.h"

#include <algorithm>

namespace {

// The window keeps a margin for the desktop's panels and the window's frame.
constexpr int kWindowShareTenths = 9;

}  // namespace

int largest_factor(int room_w, int room_h, int picture_w, int picture_h) {
  if (picture_w <= 0 || picture_h <= 0) return 1;
  return std::max(1, std::min(room_w / picture_w, room_h / picture_h));
}

int window_factor(int desktop_w, int desktop_h, int picture_w, int picture_h) {
  return largest_factor(desktop_w * kWindowShareTenths / 10, desktop_h * kWindowShareTenths / 10, picture_w,
                        picture_h);
}

PictureFit fit_picture(int screen_w, int screen_h, int picture_w, int picture_h, int wanted) {
  PictureFit fit;
  const int largest = largest_factor(screen_w, screen_h, picture_w, picture_h);
  fit.factor = wanted > 0 ? std::min(wanted, largest) : largest;
  // On a 1920 by 1080 screen a 640 by 480 picture gets min(3, 2) = 2 and lies at (320, 60).
  fit.x = (screen_w - picture_w * fit.factor) / 2;
  fit.y = (screen_h - picture_h * fit.factor) / 2;
  return fit;
}

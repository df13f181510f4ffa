// How the game's picture is fitted onto a screen or window: by a whole factor
// where one of 2 or more fits (every pixel an N by N block, exact), otherwise
// filtered to the largest size of the picture's shape that fits; centred.
#pragma once

// The `wanted` value that asks for the filtered fit on any screen.
constexpr int kScaleFit = -1;

// Where the shown picture lies on the screen, and how it was made.
struct PictureFit {
  int factor = 1;         // whole: each picture pixel is factor x factor screen pixels
  bool filtered = false;  // true: scaled to width x height with filtering, not by factor
  int x = 0;              // the shown picture's top-left corner on the screen
  int y = 0;
  int width = 0;  // the shown picture's size (factor times the picture's, when whole)
  int height = 0;
};

// The largest whole factor by which a picture_w x picture_h picture fits in
// room_w x room_h; 1 when even the picture itself does not fit.
int largest_factor(int room_w, int room_h, int picture_w, int picture_h);

// The largest whole factor whose window fits within nine tenths of the
// desktop; at least 1.
int window_factor(int desktop_w, int desktop_h, int picture_w, int picture_h);

// The picture centred on a screen_w x screen_h screen. `wanted`: 0 takes the
// largest whole factor when it is 2 or more, and the filtered fit otherwise;
// kScaleFit always the filtered fit; N > 0 the factor N, lowered to what
// fits, so that no part of the picture is ever cut off. When not even the
// picture itself fits, the filtered fit shrinks it. A filtered fit that comes
// out at a whole factor's size is that whole factor.
PictureFit fit_picture(int screen_w, int screen_h, int picture_w, int picture_h, int wanted);

// The window's size for the request `wanted` (as above) on a desktop_w x
// desktop_h desktop: a whole factor's window, capped at window_factor; with
// kScaleFit, or when the picture itself is larger than the desktop, the
// largest size of the picture's shape within nine tenths of the desktop.
void window_size(int desktop_w, int desktop_h, int picture_w, int picture_h, int wanted, int* width,
                 int* height);

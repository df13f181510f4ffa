// How the game's picture is fitted onto a larger screen or window: only by
// whole factors, so that every pixel becomes an N by N block, and centred.
#pragma once

// Where the enlarged picture lies on the screen.
struct PictureFit {
  int factor = 1;  // each picture pixel is factor x factor screen pixels
  int x = 0;       // the enlarged picture's top-left corner on the screen
  int y = 0;
};

// The largest whole factor by which a picture_w x picture_h picture fits in
// room_w x room_h; 1 when even the picture itself does not fit.
int largest_factor(int room_w, int room_h, int picture_w, int picture_h);

// The largest whole factor whose window fits within nine tenths of the
// desktop; at least 1.
int window_factor(int desktop_w, int desktop_h, int picture_w, int picture_h);

// The picture centred on a screen_w x screen_h screen, enlarged by `wanted`
// (0 for the largest that fits). A wanted factor larger than what fits is
// lowered to it, so that no part of the picture is ever cut off.
PictureFit fit_picture(int screen_w, int screen_h, int picture_w, int picture_h, int wanted);

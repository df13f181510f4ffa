// Copies the game's picture onto the real screen, enlarged by a whole
// factor: only the rows and columns that changed since the last copy, so
// that presenting an unchanged picture costs one comparison of it.
#pragma once

#include "ui/picture_fit.h"

struct BITMAP;

class PicturePresenter {
 public:
  PicturePresenter() = default;
  ~PicturePresenter();
  PicturePresenter(const PicturePresenter&) = delete;
  PicturePresenter& operator=(const PicturePresenter&) = delete;

  // Gets ready for a memory bitmap of `picture`'s size and depth, placed on
  // the target by `fit`. The next present copies the whole picture. False
  // when its bitmaps cannot be made (it then presents nothing).
  bool start(const BITMAP* picture, const PictureFit& fit);
  // Releases its bitmaps; present does nothing until the next start.
  void stop();
  // Copies what changed in `picture` since the last present onto `target`,
  // each pixel as a factor x factor block at the fit's place. `picture` must
  // be the memory bitmap given to start.
  void present(BITMAP* picture, BITMAP* target);

 private:
  void show_band(BITMAP* picture, BITMAP* target, int top, int bottom, int left, int right);

  BITMAP* shown_ = nullptr;     // the picture as it was last presented
  BITMAP* enlarged_ = nullptr;  // factor > 1: bands are enlarged here first
  PictureFit fit_;
  bool whole_ = true;  // the target's picture area holds nothing known yet
};

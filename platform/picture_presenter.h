// Copies the game's picture onto the real screen: enlarged by a whole factor
// (each pixel a block) or filtered to a fitted size, and converted to the
// screen's colour depth; only the part that changed since the last copy, so
// that presenting an unchanged picture costs one comparison of it.
#pragma once

#include <memory>

#include "platform/depth_convert.h"
#include "platform/filtered_scaler.h"
#include "platform/picture_fit.h"

struct BITMAP;

class PicturePresenter {
 public:
  PicturePresenter() = default;
  ~PicturePresenter();
  PicturePresenter(const PicturePresenter&) = delete;
  PicturePresenter& operator=(const PicturePresenter&) = delete;

  // Gets ready for a memory bitmap of `picture`'s size and depth, placed on
  // a target of `target_depth` bits (0: the picture's own) by `fit`. A target
  // of 8 bits shows the colour cube palette (colour_cube_palette). Uses the
  // library's colour layout as it is now, so the screen's mode must be set
  // first. The next present copies the whole picture. False when its bitmaps
  // cannot be made (it then presents nothing).
  bool start(const BITMAP* picture, const PictureFit& fit, int target_depth = 0);
  // Releases its bitmaps; present does nothing until the next start.
  void stop();
  // Copies what changed in `picture` since the last present onto `target`
  // at the fit's place: whole factors as factor x factor blocks, filtered
  // fits scaled as FilteredScaler does. `picture` must be the memory bitmap
  // given to start, `target` of the depth given to start.
  void present(BITMAP* picture, BITMAP* target);

 private:
  void show_band(BITMAP* picture, BITMAP* target, int top, int bottom, int left, int right);
  void show_whole(BITMAP* picture, BITMAP* target, int top, int bottom, int left, int right);
  void show_filtered(BITMAP* picture, BITMAP* target, int top, int bottom, int left, int right);

  BITMAP* shown_ = nullptr;      // the picture as it was last presented
  BITMAP* converted_ = nullptr;  // the picture at the target's depth, when that differs
  BITMAP* enlarged_ =
      nullptr;                // whole factor > 1: bands are enlarged here first; filtered: the scaled picture
  DepthConverter to_target_;  // the picture's pixels (or the filter's, filtered) to the target's
  DepthConverter to_filter_;  // filtered: the picture's pixels to the filter's
  std::unique_ptr<FilteredScaler> scaler_;  // filtered fits only
  std::unique_ptr<std::uint32_t[]> filter_row_;
  PictureFit fit_;
  bool whole_ = true;  // the target's picture area holds nothing known yet
};

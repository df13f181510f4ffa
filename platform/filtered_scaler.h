// Scales the picture to a size that is no whole factor of it, the way pixel
// art is best shown there: enlarged by the next whole factor with nearest
// pixels, then scaled down to the size with linear filtering (pixman), so
// that pixel edges stay sharp and all pixels come out the same size, give or
// take one blended screen pixel at their edges. Works on 0x00RRGGBB pixels.
#pragma once

#include <cstdint>
#include <vector>

union pixman_image;

// A rectangle of the scaled picture: [left, right) x [top, bottom).
struct ScaledRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool empty() const { return left >= right || top >= bottom; }
};

class FilteredScaler {
 public:
  FilteredScaler() = default;
  ~FilteredScaler();
  FilteredScaler(const FilteredScaler&) = delete;
  FilteredScaler& operator=(const FilteredScaler&) = delete;

  // Gets ready for a picture_w x picture_h picture shown at width x height.
  // False when memory runs out (it then scales nothing).
  bool start(int picture_w, int picture_h, int width, int height);
  void stop();
  // Takes in the pixels [left, right) of picture row y.
  void put_row(int y, const std::uint32_t* row, int left, int right);
  // Scales again the part of the result that the picture's rectangle
  // [left, right) x [top, bottom) reaches (the filter's reach included) and
  // returns that part.
  ScaledRect scale(int left, int top, int right, int bottom);
  // One row of the scaled picture.
  const std::uint32_t* row(int y) const { return scaled_.data() + static_cast<std::size_t>(y) * width_; }
  // The whole factor of the nearest-pixel step.
  int factor() const { return factor_; }

 private:
  int reach_start(int first, int size, int scaled_size) const;
  int reach_end(int end, int size, int scaled_size) const;

  std::vector<std::uint32_t> enlarged_;  // the picture enlarged by factor_
  std::vector<std::uint32_t> scaled_;    // the result, width_ x height_
  pixman_image* enlarged_image_ = nullptr;
  pixman_image* scaled_image_ = nullptr;
  int picture_w_ = 0;
  int picture_h_ = 0;
  int width_ = 0;
  int height_ = 0;
  int factor_ = 1;
};

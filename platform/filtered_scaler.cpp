#include "platform/filtered_scaler.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// The enlarged picture's rows that a scaled row's linear filter reads lie
// within one enlarged pixel of its centre's place; one more scaled row each
// way covers pixman's fixed-point rounding.
constexpr int kReachMargin = 1;

}  // namespace

FilteredScaler::~FilteredScaler() { stop(); }

bool FilteredScaler::start(int picture_w, int picture_h, int width, int height) {
  stop();
  picture_w_ = picture_w;
  picture_h_ = picture_h;
  width_ = width;
  height_ = height;
  // The next whole factor at or above the scale: the linear step then only
  // ever scales down, by less than half.
  factor_ = std::max({1, (width + picture_w - 1) / picture_w, (height + picture_h - 1) / picture_h});
  const int enlarged_w = picture_w * factor_;
  const int enlarged_h = picture_h * factor_;
  try {
    enlarged_.assign(static_cast<std::size_t>(enlarged_w) * enlarged_h, 0);
    scaled_.assign(static_cast<std::size_t>(width) * height, 0);
  } catch (const std::bad_alloc&) {
    stop();
    return false;
  }
  enlarged_image_ =
      pixman_image_create_bits(PIXMAN_x8r8g8b8, enlarged_w, enlarged_h, enlarged_.data(), enlarged_w * 4);
  scaled_image_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, scaled_.data(), width * 4);
  if (!enlarged_image_ || !scaled_image_) {
    stop();
    return false;
  }
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(static_cast<double>(enlarged_w) / width),
                              pixman_double_to_fixed(static_cast<double>(enlarged_h) / height));
  pixman_image_set_transform(enlarged_image_, &transform);
  pixman_image_set_filter(enlarged_image_, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  // The edge pixels are repeated outwards, so that the border is not blended with black.
  pixman_image_set_repeat(enlarged_image_, PIXMAN_REPEAT_PAD);
  return true;
}

void FilteredScaler::stop() {
  if (enlarged_image_) pixman_image_unref(enlarged_image_);
  if (scaled_image_) pixman_image_unref(scaled_image_);
  enlarged_image_ = scaled_image_ = nullptr;
  enlarged_.clear();
  enlarged_.shrink_to_fit();
  scaled_.clear();
  scaled_.shrink_to_fit();
}

void FilteredScaler::put_row(int y, const std::uint32_t* row, int left, int right) {
  if (!enlarged_image_) return;
  const int enlarged_w = picture_w_ * factor_;
  std::uint32_t* first = enlarged_.data() + static_cast<std::size_t>(y) * factor_ * enlarged_w;
  std::uint32_t* out = first + left * factor_;
  for (int x = left; x < right; ++x) {
    for (int k = 0; k < factor_; ++k) *out++ = row[x];
  }
  for (int copy = 1; copy < factor_; ++copy) {
    std::copy(first + left * factor_, first + right * factor_, first + copy * enlarged_w + left * factor_);
  }
}

// The first scaled row (or column) whose filter reads enlarged row `first`
// of a picture `size` long scaled to `scaled_size`.
int FilteredScaler::reach_start(int first, int size, int scaled_size) const {
  const double per_scaled = static_cast<double>(size) * factor_ / scaled_size;
  // Scaled pixel i samples the enlarged picture at (i + 0.5) * per_scaled - 0.5.
  const int start = static_cast<int>(std::floor((first * factor_ - 0.5) / per_scaled - 0.5)) - kReachMargin;
  return std::clamp(start, 0, scaled_size);
}

int FilteredScaler::reach_end(int end, int size, int scaled_size) const {
  const double per_scaled = static_cast<double>(size) * factor_ / scaled_size;
  const int stop = static_cast<int>(std::ceil((end * factor_ + 0.5) / per_scaled + 0.5)) + kReachMargin;
  return std::clamp(stop, 0, scaled_size);
}

ScaledRect FilteredScaler::scale(int left, int top, int right, int bottom) {
  ScaledRect rect;
  if (!enlarged_image_) return rect;
  rect.left = reach_start(left, picture_w_, width_);
  rect.right = reach_end(right, picture_w_, width_);
  rect.top = reach_start(top, picture_h_, height_);
  rect.bottom = reach_end(bottom, picture_h_, height_);
  if (rect.empty()) return rect;
  pixman_image_composite32(PIXMAN_OP_SRC, enlarged_image_, nullptr, scaled_image_, rect.left, rect.top, 0, 0,
                           rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  return rect;
}

/*
 * Sends the whole picture once, then keeps a copy of what was sent and passes on only the
 * rectangles that differ from it. start allocates the bitmaps that the fit and the depths call
 * for, and present does nothing until it succeeds. Each rectangle goes through show_band, which
 * brings the copy up to date and hands over to show_whole or show_filtered. Rows and columns are
 * half-open ranges, so bottom and right lie one past the last pixel.
 */
#include "platform/picture_presenter.h"

#include <allegro.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

struct Pixel24 {
  unsigned char bytes[3];
};

// Rounds up, so a 15-bit picture counts 2 bytes a pixel: (15 + 7) / 8 = 2.
int bytes_per_pixel(const BITMAP* bitmap) {
  return (bitmap_color_depth(const_cast<BITMAP*>(bitmap)) + 7) / 8;
}

const unsigned char* row_of(const BITMAP* bitmap, int y) { return bitmap->line[y]; }

// First and one-past-last pixel where two rows of `width` pixels differ;
// {0, 0} when they are the same.
struct Span {
  int left = 0;
  int right = 0;
  bool empty() const { return left >= right; }
};

Span changed_span(const unsigned char* now, const unsigned char* before, int width, int bpp) {
  // Besides being the quick way out for an unchanged row, this guarantees a differing pixel, which
  // is what stops both loops below inside the row. If pixels 2 and 5 differ, the result is {2, 6}.
  if (std::memcmp(now, before, static_cast<size_t>(width) * bpp) == 0) return {};
  int left = 0;
  while (std::memcmp(now + left * bpp, before + left * bpp, bpp) == 0) ++left;
  int right = width;
  while (std::memcmp(now + (right - 1) * bpp, before + (right - 1) * bpp, bpp) == 0) --right;
  return {left, right};
}

// Widens one picture row's pixels [left, right) into `factor` copies each.
template <typename Pixel>
void widen_row(const unsigned char* from, unsigned char* to, int left, int right, int factor) {
  const Pixel* in = reinterpret_cast<const Pixel*>(from) + left;
  Pixel* out = reinterpret_cast<Pixel*>(to) + left * factor;
  for (int x = left; x < right; ++x, ++in) {
    for (int k = 0; k < factor; ++k) *out++ = *in;
  }
}

void widen(const unsigned char* from, unsigned char* to, int left, int right, int factor, int bpp) {
  switch (bpp) {
    case 1:
      widen_row<std::uint8_t>(from, to, left, right, factor);
      break;
    case 2:
      widen_row<std::uint16_t>(from, to, left, right, factor);
      break;
    case 3:
      widen_row<Pixel24>(from, to, left, right, factor);
      break;
    default:
      widen_row<std::uint32_t>(from, to, left, right, factor);
      break;
  }
}

}  // namespace

PicturePresenter::~PicturePresenter() { stop(); }

bool PicturePresenter::start(const BITMAP* picture, const PictureFit& fit, int target_depth) {
  stop();
  const int depth = bitmap_color_depth(const_cast<BITMAP*>(picture));
  if (target_depth <= 0) target_depth = depth;
  fit_ = fit;
  // The copy has the picture's own depth, not the target's, so that rows can be compared byte for
  // byte.
  bool made = (shown_ = create_bitmap_ex(depth, picture->w, picture->h)) != nullptr;
  if (fit.filtered) {
    scaler_.reset(new (std::nothrow) FilteredScaler);
    filter_row_.reset(new (std::nothrow) std::uint32_t[picture->w]);
    made = made && scaler_ && filter_row_ && scaler_->start(picture->w, picture->h, fit.width, fit.height) &&
           (enlarged_ = create_bitmap_ex(target_depth, fit.width, fit.height)) != nullptr;
    // Filtered pixels change format twice: to kPlainRgb for the scaler, then from its output to
    // the target's depth.
    to_filter_.start(depth, kPlainRgb);
    to_target_.start(kPlainRgb, target_depth);
  } else {
    if (made && target_depth != depth)
      made = (converted_ = create_bitmap_ex(target_depth, picture->w, picture->h)) != nullptr;
    if (made && fit.factor > 1)
      made = (enlarged_ = create_bitmap_ex(target_depth, picture->w * fit.factor, picture->h * fit.factor)) !=
             nullptr;
    to_target_.start(depth, target_depth);
  }
  // Some bitmaps may exist by now; stop frees those and clears shown_, which present tests.
  if (!made) {
    stop();
    return false;
  }
  // The new copy holds no picture yet, so a comparison with it would mean nothing.
  whole_ = true;
  return true;
}

void PicturePresenter::stop() {
  if (shown_) destroy_bitmap(shown_);
  if (converted_) destroy_bitmap(converted_);
  if (enlarged_) destroy_bitmap(enlarged_);
  // Cleared so that a second stop, from start or the destructor, frees nothing twice.
  shown_ = converted_ = enlarged_ = nullptr;
  scaler_.reset();
  filter_row_.reset();
}

void PicturePresenter::present(BITMAP* picture, BITMAP* target) {
  if (!shown_ || !picture || !target) return;
  if (whole_) {
    show_band(picture, target, 0, picture->h, 0, picture->w);
    whole_ = false;
    return;
  }
  // Neighbouring changed rows go out together, as one rectangle spanning
  // their changed columns.
  const int bpp = bytes_per_pixel(picture);
  int top = -1;
  Span band;
  // Runs one step past the last row with an empty span, which sends a band that reaches the bottom
  // edge. Changes in row 3 at [10, 20) and row 4 at [5, 12) go out as rows 3 and 4, columns [5,
  // 20).
  for (int y = 0; y <= picture->h; ++y) {
    Span row = y < picture->h ? changed_span(row_of(picture, y), row_of(shown_, y), picture->w, bpp) : Span{};
    if (!row.empty()) {
      if (top < 0) {
        top = y;
        band = row;
      }
      band.left = std::min(band.left, row.left);
      band.right = std::max(band.right, row.right);
    } else if (top >= 0) {
      show_band(picture, target, top, y, band.left, band.right);
      top = -1;
    }
  }
}

void PicturePresenter::show_band(BITMAP* picture, BITMAP* target, int top, int bottom, int left, int right) {
  const int bpp = bytes_per_pixel(picture);
  const size_t row_bytes = static_cast<size_t>(right - left) * bpp;
  for (int y = top; y < bottom; ++y)
    std::memcpy(shown_->line[y] + left * bpp, picture->line[y] + left * bpp, row_bytes);
  if (fit_.filtered) {
    show_filtered(picture, target, top, bottom, left, right);
    return;
  }
  if (converted_) {
    for (int y = top; y < bottom; ++y)
      to_target_.convert_row(picture->line[y], converted_->line[y], left, right);
  }
  show_whole(converted_ ? converted_ : picture, target, top, bottom, left, right);
}

void PicturePresenter::show_whole(BITMAP* picture, BITMAP* target, int top, int bottom, int left, int right) {
  const int factor = fit_.factor;
  if (factor == 1) {
    blit(picture, target, left, top, fit_.x + left, fit_.y + top, right - left, bottom - top);
    return;
  }
  const int bpp = bytes_per_pixel(picture);
  const size_t row_bytes = static_cast<size_t>(right - left) * bpp;
  for (int y = top; y < bottom; ++y) {
    // Only the first of the enlarged rows is widened pixel by pixel; the others are copies of it.
    // With factor 3, picture row 2 fills rows 6 to 8, and column 10 begins at column 30.
    unsigned char* first = enlarged_->line[y * factor];
    widen(picture->line[y], first, left, right, factor, bpp);
    for (int copy = 1; copy < factor; ++copy) {
      std::memcpy(enlarged_->line[y * factor + copy] + left * factor * bpp, first + left * factor * bpp,
                  row_bytes * factor);
    }
  }
  blit(enlarged_, target, left * factor, top * factor, fit_.x + left * factor, fit_.y + top * factor,
       (right - left) * factor, (bottom - top) * factor);
}

void PicturePresenter::show_filtered(BITMAP* picture, BITMAP* target, int top, int bottom, int left,
                                     int right) {
  unsigned char* row = reinterpret_cast<unsigned char*>(filter_row_.get());
  for (int y = top; y < bottom; ++y) {
    to_filter_.convert_row(picture->line[y], row, left, right);
    scaler_->put_row(y, filter_row_.get(), left, right);
  }
  // Scaling waits until the band's rows have all been put. The rectangle that comes back is in the
  // fitted picture's coordinates, so fit_.x and fit_.y are added without any factor.
  const ScaledRect rect = scaler_->scale(left, top, right, bottom);
  if (rect.empty()) return;
  for (int y = rect.top; y < rect.bottom; ++y) {
    to_target_.convert_row(reinterpret_cast<const unsigned char*>(scaler_->row(y)), enlarged_->line[y],
                           rect.left, rect.right);
  }
  blit(enlarged_, target, rect.left, rect.top, fit_.x + rect.left, fit_.y + rect.top, rect.right - rect.left,
       rect.bottom - rect.top);
}

/*
 * Shows a picture on a target by sending only what differs from a copy of what was last shown.
 * start makes the bitmap for that copy and, for factors above 1, an enlarged one. present compares
 * row by row and gathers changed rows into bands; show_band brings the copy up to date, enlarges
 * the band and blits it. Rows are read through `line`, so the picture must be a memory bitmap, of
 * the size and depth given to start.
 */
#include "ui/picture_presenter.h"

#include <allegro.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Three bytes without padding, so that pointer steps and assignments match one 24-bit pixel.
struct Pixel24 {
  unsigned char bytes[3];
};

int bytes_per_pixel(const BITMAP* bitmap) {
  // Rounds up to whole bytes: depth 15 gives 22 / 8 = 2, the same as depth 16.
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
  // Equal rows leave here. The loops below have no bound of their own and stop only because some
  // pixel differs.
  if (std::memcmp(now, before, static_cast<size_t>(width) * bpp) == 0) return {};
  int left = 0;
  while (std::memcmp(now + left * bpp, before + left * bpp, bpp) == 0) ++left;
  // With pixels 10 and 20 changed the span is {10, 21}; the unchanged pixels between them go
  // along.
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

bool PicturePresenter::start(const BITMAP* picture, const PictureFit& fit) {
  stop();
  const int depth = bitmap_color_depth(const_cast<BITMAP*>(picture));
  fit_ = fit;
  shown_ = create_bitmap_ex(depth, picture->w, picture->h);
  if (shown_ && fit.factor > 1)
    enlarged_ = create_bitmap_ex(depth, picture->w * fit.factor, picture->h * fit.factor);
  if (!shown_ || (fit.factor > 1 && !enlarged_)) {
    stop();
    return false;
  }
  // A new bitmap's contents are undefined, so the first present shows everything instead of
  // comparing.
  whole_ = true;
  return true;
}

void PicturePresenter::stop() {
  if (shown_) destroy_bitmap(shown_);
  if (enlarged_) destroy_bitmap(enlarged_);
  shown_ = enlarged_ = nullptr;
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
  // One pass beyond the last row, with an empty span, closes a band that reaches the bottom.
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
      // Here y is the first row after the band: changed rows 5 to 7 go out as top 5, bottom 8.
      show_band(picture, target, top, y, band.left, band.right);
      top = -1;
    }
  }
}

void PicturePresenter::show_band(BITMAP* picture, BITMAP* target, int top, int bottom, int left, int right) {
  const int bpp = bytes_per_pixel(picture);
  const int factor = fit_.factor;
  const size_t row_bytes = static_cast<size_t>(right - left) * bpp;
  // Outside these columns the copy already equals the picture, so copying just them readies it for
  // the next comparison.
  for (int y = top; y < bottom; ++y)
    std::memcpy(shown_->line[y] + left * bpp, picture->line[y] + left * bpp, row_bytes);
  if (factor == 1) {
    blit(picture, target, left, top, fit_.x + left, fit_.y + top, right - left, bottom - top);
    return;
  }
  for (int y = top; y < bottom; ++y) {
    // Each row is widened once and then copied: at factor 3, picture row 2 fills the enlarged rows
    // 6, 7 and 8.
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

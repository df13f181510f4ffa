/*
 * Converts rows of pixels from one colour depth to another by way of a plain 0xRRGGBB value:
 * pixel_to_rgb unpacks a pixel and rgb_to_pixel packs it again. DepthConverter::start fixes the
 * two depths and, for narrow sources, works out every possible pixel in advance; convert_row then
 * only looks them up. Pixels made for 8 bits are indices into a colour cube, and show the right
 * colours only under the palette from colour_cube_palette.
 */
#include "platform/depth_convert.h"

#include <allegro.h>

#include <cstring>

namespace {

// Rounds to the nearest level, 127 being half of 255: 0 gives level 0 and 255 the top one. With
// six levels, 25 would give 252 / 255 = 0 and 26 would give 257 / 255 = 1.
int cube_level(int channel) { return (channel * (kCubeLevels - 1) + 127) / 255; }

std::uint32_t read_pixel(const unsigned char* row, int x, int bytes) {
  const unsigned char* at = row + x * bytes;
  switch (bytes) {
    case 1:
      return *at;
    case 2: {
      // Copied rather than read through a cast pointer, so the row needs no alignment here.
      std::uint16_t value;
      std::memcpy(&value, at, 2);
      return value;
    }
    case 3:
      return at[0] | (at[1] << 8) | (at[2] << 16);  // the library's 24-bit layout, little-endian
    default: {
      std::uint32_t value;
      std::memcpy(&value, at, 4);
      return value;
    }
  }
}

void write_pixel(unsigned char* row, int x, int bytes, std::uint32_t value) {
  unsigned char* at = row + x * bytes;
  switch (bytes) {
    case 1:
      *at = static_cast<unsigned char>(value);
      break;
    case 2: {
      const std::uint16_t narrow = static_cast<std::uint16_t>(value);
      std::memcpy(at, &narrow, 2);
      break;
    }
    // Byte by byte, since a four-byte store would spill into the next pixel.
    case 3:
      at[0] = value & 0xff;
      at[1] = (value >> 8) & 0xff;
      at[2] = (value >> 16) & 0xff;
      break;
    default:
      std::memcpy(at, &value, 4);
      break;
  }
}

// A table is worth its memory only for narrow pixels.
bool tabled(int depth) { return depth != kPlainRgb && depth <= 16; }

}  // namespace

void colour_cube_palette(RGB* palette) {
  for (int i = 0; i < 256; ++i) {
    const int levels = kCubeLevels * kCubeLevels * kCubeLevels;
    // Indices beyond the cube repeat entry 0, which is black. The others are read as three digits
    // in base kCubeLevels, red first, matching the index rgb_to_pixel builds.
    const int entry = i < levels ? i : 0;
    // Palette channels have 6 bits (0 to 63).
    palette[i].r = static_cast<unsigned char>((entry / (kCubeLevels * kCubeLevels)) * 63 / (kCubeLevels - 1));
    palette[i].g = static_cast<unsigned char>((entry / kCubeLevels % kCubeLevels) * 63 / (kCubeLevels - 1));
    palette[i].b = static_cast<unsigned char>((entry % kCubeLevels) * 63 / (kCubeLevels - 1));
  }
}

std::uint32_t pixel_to_rgb(int depth, std::uint32_t pixel) {
  if (depth == kPlainRgb) return pixel & 0xffffff;
  // For depth 8 the library looks the colour up in its current palette.
  const int value = static_cast<int>(pixel);
  return (static_cast<std::uint32_t>(getr_depth(depth, value)) << 16) |
         (static_cast<std::uint32_t>(getg_depth(depth, value)) << 8) |
         static_cast<std::uint32_t>(getb_depth(depth, value));
}

std::uint32_t rgb_to_pixel(int depth, std::uint32_t rgb) {
  const int r = (rgb >> 16) & 0xff;
  const int g = (rgb >> 8) & 0xff;
  const int b = rgb & 0xff;
  switch (depth) {
    case kPlainRgb:
      return rgb & 0xffffff;
    case 8:
      return static_cast<std::uint32_t>((cube_level(r) * kCubeLevels + cube_level(g)) * kCubeLevels +
                                        cube_level(b));
    default:
      return static_cast<std::uint32_t>(makecol_depth(depth, r, g, b));
  }
}

// Rounds up to whole bytes: 15 gives 22 / 8 = 2, and 24 gives 31 / 8 = 3.
int depth_bytes(int depth) { return depth == kPlainRgb ? 4 : (depth + 7) / 8; }

// Call again after a change of palette or pixel format, because the table keeps the colours as
// they were at this moment.
void DepthConverter::start(int from_depth, int to_depth) {
  from_depth_ = from_depth;
  to_depth_ = to_depth;
  // An empty table is also how convert_row knows that it must compute each pixel.
  table_.clear();
  if (!tabled(from_depth)) return;
  // A 15-bit pixel still fills two bytes; with 65536 entries, a set top bit stays inside the
  // table.
  table_.resize(std::size_t{1} << (from_depth == 15 ? 16 : from_depth));
  for (std::size_t pixel = 0; pixel < table_.size(); ++pixel)
    table_[pixel] = rgb_to_pixel(to_depth, pixel_to_rgb(from_depth, static_cast<std::uint32_t>(pixel)));
}

// Converts x from `left` up to but not including `right`; both rows are indexed from their own
// start.
void DepthConverter::convert_row(const unsigned char* from, unsigned char* to, int left, int right) const {
  const int in = depth_bytes(from_depth_);
  const int out = depth_bytes(to_depth_);
  // Two bytes in means a depth that start has tabled, so the lookup needs no test for an empty
  // table.
  if (in == 2 && out == 4) {  // the game's picture on its way to the filter: the common case
    const std::uint16_t* source = reinterpret_cast<const std::uint16_t*>(from);
    std::uint32_t* target = reinterpret_cast<std::uint32_t*>(to);
    for (int x = left; x < right; ++x) target[x] = table_[source[x]];
    return;
  }
  if (from_depth_ == kPlainRgb && (to_depth_ == 15 || to_depth_ == 16)) {  // the filter's on their way out
    const std::uint32_t* source = reinterpret_cast<const std::uint32_t*>(from);
    std::uint16_t* target = reinterpret_cast<std::uint16_t*>(to);
    for (int x = left; x < right; ++x) {
      const std::uint32_t rgb = source[x];
      const int r = (rgb >> 16) & 0xff;
      const int g = (rgb >> 8) & 0xff;
      const int b = rgb & 0xff;
      target[x] = static_cast<std::uint16_t>(to_depth_ == 16 ? makecol16(r, g, b) : makecol15(r, g, b));
    }
    return;
  }
  for (int x = left; x < right; ++x) {
    const std::uint32_t pixel = read_pixel(from, x, in);
    write_pixel(to, x, out,
                table_.empty() ? rgb_to_pixel(to_depth_, pixel_to_rgb(from_depth_, pixel)) : table_[pixel]);
  }
}

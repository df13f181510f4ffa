// Turns the game's pixels into those of the screen's colour depth. The game
// draws at one depth of its own; a screen of another depth (8 bits with a
// fixed colour cube, 15, 24 or 32 bits) gets its pixels from here, as does
// the filtered fit, which works on plain 0x00RRGGBB pixels.
#pragma once

#include <cstdint>
#include <vector>

struct RGB;

// The depth value that stands for plain 0x00RRGGBB pixels of 4 bytes.
constexpr int kPlainRgb = 0;
// Levels of each channel in the 8-bit screen's colour cube.
constexpr int kCubeLevels = 6;

// Fills a 256-entry palette: the colour cube (red slowest, blue fastest),
// then black. An 8-bit screen shows the converted pixels through it.
void colour_cube_palette(RGB* palette);

// 0x00RRGGBB of one pixel of `depth` bits (kPlainRgb: the pixel itself).
std::uint32_t pixel_to_rgb(int depth, std::uint32_t pixel);
// The pixel of `depth` bits nearest to 0x00RRGGBB; at 8 bits, the colour
// cube's entry.
std::uint32_t rgb_to_pixel(int depth, std::uint32_t rgb);

// Bytes of one pixel of `depth` bits (kPlainRgb: 4).
int depth_bytes(int depth);

class DepthConverter {
 public:
  // Gets ready to turn pixels of from_depth into pixels of to_depth; either
  // may be kPlainRgb. Uses the library's colour layout as it is now, so a
  // screen's mode must be set first.
  void start(int from_depth, int to_depth);
  // Converts the pixels [left, right) of one row; both rows start at pixel 0.
  void convert_row(const unsigned char* from, unsigned char* to, int left, int right) const;
  int from_depth() const { return from_depth_; }
  int to_depth() const { return to_depth_; }

 private:
  std::vector<std::uint32_t> table_;  // every pixel of from_depth, when it has 16 bits or fewer
  int from_depth_ = kPlainRgb;
  int to_depth_ = kPlainRgb;
};

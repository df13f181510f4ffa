// Shared pieces of the text-layer tests: the game's font, an independent
// FreeType face to render reference glyphs, and bitmap comparisons.
#pragma once

#include <allegro.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

// The game's font (Debian package ttf-bitstream-vera).
extern const char* const kVeraPath;
// A bitmap-only font with one 5x7 size.
extern const char* const kFixedBitmapFontPath;

// The whole file, or an empty vector when it cannot be read.
std::vector<unsigned char> read_file_bytes(const char* path);

// One glyph as FreeType renders it straight from its slot, one byte per
// pixel: 0 or 255 for the 1-bit form, the grey level for the anti-aliased.
struct ReferenceGlyph {
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  int advance = 0;  // whole pixels
  std::vector<unsigned char> levels;
  int level(int x, int y) const { return levels[static_cast<size_t>(y * width + x)]; }
};

// Vera opened separately from the layer, at one pixel height.
class ReferenceFace {
 public:
  explicit ReferenceFace(int pixel_height);
  ~ReferenceFace();
  FT_UInt index_of(int code) const;
  ReferenceGlyph render(FT_UInt index, FT_Render_Mode mode) const;

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// Plots glyphs the way a text line is laid out (baseline at y + height),
// from the reference renderings: set pixels in `colour`, clear ones in
// `background` unless it is -1. No box is filled.
void paint_one_bit_reference(BITMAP* bmp, const ReferenceFace& face, const std::vector<FT_UInt>& indices,
                             int x, int y, int height, int colour, int background);

// Number of pixels that differ; bitmaps of different size differ everywhere.
int count_differences(BITMAP* a, BITMAP* b);

// A picture with a different colour in nearly every pixel.
void paint_test_picture(BITMAP* bmp);

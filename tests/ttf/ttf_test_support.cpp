// Reference rendering for the text-layer tests: FreeType renders straight
// from its glyph slot and converts 1-bit images with FT_Bitmap_Convert, so
// the expectations do not share the layer's own unpacking of the bits.
#include "tests/ttf/ttf_test_support.h"

#include FT_BITMAP_H

#include <fstream>
#include <iterator>

// Renders glyphs with a FreeType face of its own, paints them on a bitmap and counts where two
// bitmaps disagree. A ReferenceFace turns a code into a glyph index, then the index into one byte
// per pixel; paint_one_bit_reference takes such indices and moves a pen along the line. The face's
// slot is overwritten by each render, so a ReferenceGlyph holds its own copy.
const char* const kVeraPath = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";
const char* const kFixedBitmapFontPath = BRAMWICK_TEST_FONTS "/fixed-5x7.pcf";

std::vector<unsigned char> read_file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ReferenceFace::ReferenceFace(int pixel_height) {
  FT_Init_FreeType(&library_);
  FT_New_Face(library_, kVeraPath, 0, &face_);
  // Width 0 means the same as the height.
  FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixel_height));
}

ReferenceFace::~ReferenceFace() {
  // FT_Done_FreeType also frees the faces still open, so the face has to go first.
  FT_Done_Face(face_);
  FT_Done_FreeType(library_);
}

FT_UInt ReferenceFace::index_of(int code) const {
  return FT_Get_Char_Index(face_, static_cast<FT_ULong>(code));
}

ReferenceGlyph ReferenceFace::render(FT_UInt index, FT_Render_Mode mode) const {
  ReferenceGlyph glyph;
  FT_Load_Glyph(face_, index, FT_LOAD_NO_BITMAP);
  FT_Render_Glyph(face_->glyph, mode);
  FT_Bitmap bytes;
  FT_Bitmap_Init(&bytes);
  // Mono rows arrive packed eight pixels to a byte; here each pixel gets a byte of its own.
  FT_Bitmap_Convert(library_, &face_->glyph->bitmap, &bytes, 1);
  glyph.left = face_->glyph->bitmap_left;
  glyph.top = face_->glyph->bitmap_top;
  glyph.width = static_cast<int>(bytes.width);
  glyph.rows = static_cast<int>(bytes.rows);
  glyph.advance = static_cast<int>(face_->glyph->advance.x >> 6);
  for (int y = 0; y < glyph.rows; y++) {
    for (int x = 0; x < glyph.width; x++) {
      unsigned char value = bytes.buffer[y * bytes.pitch + x];
      // A converted 1-bit image holds 0 and 1.
      glyph.levels.push_back(mode == FT_RENDER_MODE_MONO ? (value ? 255 : 0) : value);
    }
  }
  FT_Bitmap_Done(library_, &bytes);
  return glyph;
}

void paint_one_bit_reference(BITMAP* bmp, const ReferenceFace& face, const std::vector<FT_UInt>& indices,
                             int x, int y, int height, int colour, int background) {
  int pen = x;
  for (FT_UInt index : indices) {
    ReferenceGlyph glyph = face.render(index, FT_RENDER_MODE_MONO);
    for (int row = 0; row < glyph.rows; row++) {
      for (int column = 0; column < glyph.width; column++) {
        int px = pen + glyph.left + column;
        // With y 10, height 30 and top 22, the baseline is at 40 and the glyph's first row at 18.
        int py = y + height - glyph.top + row;
        if (glyph.level(column, row)) {
          putpixel(bmp, px, py, colour);
        } else if (background != -1) {
          // Clear pixels are plotted too, so where glyph images overlap a later one can cover an
          // earlier one's ink.
          putpixel(bmp, px, py, background);
        }
      }
    }
    pen += glyph.advance;
  }
}

int count_differences(BITMAP* a, BITMAP* b) {
  // Counts both areas: 640x120 against 640x100 gives 76800 + 64000 = 140800.
  if (a->w != b->w || a->h != b->h) return a->w * a->h + b->w * b->h;
  int differences = 0;
  for (int y = 0; y < a->h; y++) {
    for (int x = 0; x < a->w; x++) {
      if (getpixel(a, x, y) != getpixel(b, x, y)) differences++;
    }
  }
  return differences;
}

void paint_test_picture(BITMAP* bmp) {
  for (int y = 0; y < bmp->h; y++) {
    for (int x = 0; x < bmp->w; x++) {
      // The masks wrap each channel: at x = 37 red is 259 & 255 = 3.
      putpixel(bmp, x, y, makecol((x * 7) & 255, (y * 5) & 255, ((x + y) * 3) & 255));
    }
  }
}

// Drawing strings: each character's cached outline is copied, rasterised by
// FreeType and plotted pixel by pixel with putpixel, so the target bitmap's
// clipping and Allegro's drawing mode apply.
#include <allegro.h>

#include "ttf/ttf.h"
#include "ttf/ttf_glyphs.h"

// ---- Shared state -----------------------------------------------------------

// -1 draws over what is there; any other value fills the text box first.
static int ttf_background_mode = 0;

static const int kTransparent = -1;
static const int kGreyLevels = 256;

// ---- Types ------------------------------------------------------------------

enum GlyphForm { kOneBit, kAntiAliased };

// Everything one call needs to plot its glyphs.
struct TextPainter {
  BITMAP* bmp;
  GlyphForm form;
  int colour;
  int background;    // kTransparent or a fill colour
  int plain_colour;  // the text colour as the translucent blender takes it
  int shades[kGreyLevels];
};

// ---- Background mode --------------------------------------------------------

int ttf_text_mode(int mode) {
  int previous = ttf_background_mode;
  ttf_background_mode = mode;
  return previous;
}

// ---- Plotting one glyph bitmap ----------------------------------------------

// The top row of the image; a negative pitch means FreeType stored the
// rows bottom-up, with `buffer` at the lowest row.
static const unsigned char* top_row(const FT_Bitmap& image) {
  if (image.pitch >= 0) return image.buffer;
  return image.buffer - static_cast<long>(image.pitch) * (static_cast<long>(image.rows) - 1);
}

// An image this layer can read without leaving its buffer. Outlines give
// the form's own pixel mode; a bitmap-only face gives 1-bit images, which
// the anti-aliased form draws as grey 0 and 255.
static bool image_is_readable(const FT_Bitmap& image, GlyphForm form) {
  if (image.rows == 0 || image.width == 0 || !image.buffer) return false;
  unsigned row_bytes = static_cast<unsigned>(image.pitch < 0 ? -image.pitch : image.pitch);
  if (image.pixel_mode == FT_PIXEL_MODE_MONO) return row_bytes >= (image.width + 7) / 8;
  return form == kAntiAliased && image.pixel_mode == FT_PIXEL_MODE_GRAY && row_bytes >= image.width;
}

static void plot_one_bit_pixel(const TextPainter& painter, int x, int y, bool set) {
  if (set) {
    putpixel(painter.bmp, x, y, painter.colour);
  } else if (painter.background != kTransparent) {
    putpixel(painter.bmp, x, y, painter.background);
  }
}

static void plot_grey_pixel(const TextPainter& painter, int x, int y, int grey) {
  if (painter.background == kTransparent) {
    // Grey 0 is plotted as well: at weight 0 the blender keeps the pixel.
    set_trans_blender(0, 0, 0, grey);
    putpixel(painter.bmp, x, y, painter.plain_colour);
  } else {
    putpixel(painter.bmp, x, y, painter.shades[grey]);
  }
}

// Rows start on whole bytes; the leftmost pixel of a byte is its top bit.
static void plot_one_bit_row(const TextPainter& painter, const unsigned char* bits, unsigned width, int x,
                             int y) {
  for (unsigned column = 0; column < width; column++) {
    bool set = (bits[column >> 3] & (0x80 >> (column & 7))) != 0;
    if (painter.form == kOneBit) {
      plot_one_bit_pixel(painter, x + static_cast<int>(column), y, set);
    } else {
      plot_grey_pixel(painter, x + static_cast<int>(column), y, set ? kGreyLevels - 1 : 0);
    }
  }
}

static void plot_grey_row(const TextPainter& painter, const unsigned char* greys, unsigned width, int x,
                          int y) {
  for (unsigned column = 0; column < width; column++) {
    plot_grey_pixel(painter, x + static_cast<int>(column), y, greys[column]);
  }
}

static void plot_image(const TextPainter& painter, const FT_Bitmap& image, int left, int top) {
  if (!image_is_readable(image, painter.form)) return;
  const unsigned char* row_start = top_row(image);
  for (unsigned row = 0; row < image.rows; row++, row_start += image.pitch) {
    int y = top + static_cast<int>(row);
    if (image.pixel_mode == FT_PIXEL_MODE_MONO) {
      plot_one_bit_row(painter, row_start, image.width, left, y);
    } else {
      plot_grey_row(painter, row_start, image.width, left, y);
    }
  }
}

// ---- Drawing a string -------------------------------------------------------

// A glyph FreeType cannot copy or rasterise leaves a gap of its width.
static void draw_glyph(const TextPainter& painter, FT_Glyph cached, int baseline_drop, int* pen_x,
                       int* pen_y) {
  if (!cached) return;
  FT_Glyph copy = nullptr;
  FT_Render_Mode mode = painter.form == kOneBit ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
  if (FT_Glyph_Copy(cached, &copy) != 0 || FT_Glyph_To_Bitmap(&copy, mode, nullptr, 1) != 0 ||
      copy->format != FT_GLYPH_FORMAT_BITMAP) {
    if (copy) FT_Done_Glyph(copy);  // a failed conversion leaves the copy to us
    *pen_x += ttf_glyph_advance_x(cached);
    *pen_y += ttf_glyph_advance_y(cached);
    return;
  }
  FT_BitmapGlyph image = reinterpret_cast<FT_BitmapGlyph>(copy);
  plot_image(painter, image->bitmap, *pen_x + image->left, *pen_y + baseline_drop - image->top);
  *pen_x += static_cast<int>(copy->advance.x >> 6);
  *pen_y += static_cast<int>(copy->advance.y >> 6);
  FT_Done_Glyph(copy);
}

// Grey level i mixes the two colours channel by channel in proportion i/255.
static void build_shades(TextPainter* painter) {
  int text_rgb[3] = {getr(painter->colour), getg(painter->colour), getb(painter->colour)};
  int back_rgb[3] = {getr(painter->background), getg(painter->background), getb(painter->background)};
  for (int i = 0; i < kGreyLevels; i++) {
    int mixed[3];
    for (int channel = 0; channel < 3; channel++) {
      mixed[channel] = (text_rgb[channel] * i + back_rgb[channel] * (255 - i) + 127) / 255;
    }
    painter->shades[i] = makecol(mixed[0], mixed[1], mixed[2]);
  }
}

static void draw_string(BITMAP* bmp, const TrueTypeFont* font, const char* text, int x, int y, int colour,
                        GlyphForm form) {
  TextPainter painter;
  painter.bmp = bmp;
  painter.form = form;
  painter.colour = colour;
  painter.background = ttf_background_mode;
  painter.plain_colour = makecol(getr(colour), getg(colour), getb(colour));
  if (painter.background != kTransparent) {
    rectfill(bmp, x, y, x + ttf_text_length(font, text), y + font->height, painter.background);
  }
  if (form == kAntiAliased) {
    if (painter.background == kTransparent) {
      drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
    } else {
      build_shades(&painter);
    }
  }
  int pen_x = x;
  int pen_y = y;
  const char* cursor = text;
  for (int code = ugetxc(&cursor); code != 0; code = ugetxc(&cursor)) {
    draw_glyph(painter, ttf_glyph_for_code(font, code), font->height, &pen_x, &pen_y);
  }
  if (form == kAntiAliased && painter.background == kTransparent) solid_mode();
}

// ---- Public forms -----------------------------------------------------------

void ttf_textout(BITMAP* bmp, const TrueTypeFont* font, const char* text, int x, int y, int colour) {
  draw_string(bmp, font, text, x, y, colour, kOneBit);
}

void ttf_textout_aa(BITMAP* bmp, const TrueTypeFont* font, const char* text, int x, int y, int colour) {
  draw_string(bmp, font, text, x, y, colour, kAntiAliased);
}

void ttf_textout_centre(BITMAP* bmp, const TrueTypeFont* font, const char* text, int x, int y, int colour) {
  draw_string(bmp, font, text, x - ttf_text_length(font, text) / 2, y, colour, kOneBit);
}

void ttf_textout_centre_aa(BITMAP* bmp, const TrueTypeFont* font, const char* text, int x, int y,
                           int colour) {
  draw_string(bmp, font, text, x - ttf_text_length(font, text) / 2, y, colour, kAntiAliased);
}

void ttf_textout_right(BITMAP* bmp, const TrueTypeFont* font, const char* text, int x, int y, int colour) {
  draw_string(bmp, font, text, x - ttf_text_length(font, text), y, colour, kOneBit);
}

void ttf_textout_right_aa(BITMAP* bmp, const TrueTypeFont* font, const char* text, int x, int y, int colour) {
  draw_string(bmp, font, text, x - ttf_text_length(font, text), y, colour, kAntiAliased);
}

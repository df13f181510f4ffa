// TrueType text on Allegro bitmaps: a small layer over FreeType whose calls
// mirror Allegro's own text calls, with a TrueTypeFont in place of a FONT.
// Call ttf_init() before loading any font. Strings are read with the
// library's current text encoding (UTF-8 by default).
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

struct BITMAP;

// One FreeType face at one pixel size, with every glyph of the face loaded
// as an outline at that size. The record owns everything it points to.
struct TrueTypeFont {
  FT_Face face;
  int width;            // pixel width last set successfully (8 after loading)
  int height;           // pixel height; also the distance from y to the baseline
  unsigned char* data;  // own copy of the font file for fonts made from memory
  int data_size;        // bytes in `data`; 0 for fonts opened from a path
  FT_Glyph* glyphs;     // face->num_glyphs entries (advance in 26.6), or null
};

// Starts FreeType once. 0 when running (also when it already ran), else
// FreeType's error code.
int ttf_init(void);
// Stops FreeType. 0 when it was not running, else FreeType's result.
int ttf_exit(void);

// A new font at 8x8 pixels from a file, or null.
TrueTypeFont* ttf_load_font(const char* path);
// A new font at 8x8 pixels from a copy of `size` bytes at `data`, or null.
// The caller's bytes are not used after the call.
TrueTypeFont* ttf_load_font_from_memory(const void* data, int size);
// Releases the glyphs, the face, the copied bytes and the record; null is fine.
void ttf_destroy_font(TrueTypeFont* font);

// Sets the pixel size (a 0 means "the same as the other") and rebuilds the
// glyph cache. Returns at once, touching nothing, when the size would not
// change. 0 when FreeType took the size, -1 when it refused (the stored size
// then stays as it was).
int ttf_set_font_size(TrueTypeFont* font, int width, int height);
int ttf_get_font_width(const TrueTypeFont* font);
int ttf_get_font_height(const TrueTypeFont* font);

// Sets the text background for all fonts: -1 draws glyphs over what is
// there, any other value is a colour that fills the text box first.
// Returns the previous mode (0 before the first call).
int ttf_text_mode(int mode);

// Width in whole pixels: the sum of the glyphs' truncated advances.
int ttf_text_length(const TrueTypeFont* font, const char* text);

// Draws with 1-bit glyphs; y is the top of the text line.
void ttf_textout(BITMAP* bmp, const TrueTypeFont* font, const char* text, int x, int y, int colour);
// Draws anti-aliased. In transparent mode it leaves Allegro in solid mode.
void ttf_textout_aa(BITMAP* bmp, const TrueTypeFont* font, const char* text, int x, int y, int colour);
// x is the centre (start at x - length / 2).
void ttf_textout_centre(BITMAP* bmp, const TrueTypeFont* font, const char* text, int x, int y, int colour);
void ttf_textout_centre_aa(BITMAP* bmp, const TrueTypeFont* font, const char* text, int x, int y, int colour);
// x is the right end (start at x - length).
void ttf_textout_right(BITMAP* bmp, const TrueTypeFont* font, const char* text, int x, int y, int colour);
void ttf_textout_right_aa(BITMAP* bmp, const TrueTypeFont* font, const char* text, int x, int y, int colour);

// Formats into a 512-byte buffer (longer output is cut), then draws as the
// matching textout form. Text read from a file or typed is drawn with a
// textout form and never given to these: the library's formatter loops for
// ever on some byte sequences that are not UTF-8 (FD BF BF BF BF BF).
#define TTF_PRINTF_FORMAT __attribute__((format(printf, 6, 7)))
void ttf_textprintf(BITMAP* bmp, const TrueTypeFont* font, int x, int y, int colour, const char* format,
                    ...) TTF_PRINTF_FORMAT;
void ttf_textprintf_aa(BITMAP* bmp, const TrueTypeFont* font, int x, int y, int colour, const char* format,
                       ...) TTF_PRINTF_FORMAT;
void ttf_textprintf_centre(BITMAP* bmp, const TrueTypeFont* font, int x, int y, int colour,
                           const char* format, ...) TTF_PRINTF_FORMAT;
void ttf_textprintf_centre_aa(BITMAP* bmp, const TrueTypeFont* font, int x, int y, int colour,
                              const char* format, ...) TTF_PRINTF_FORMAT;
void ttf_textprintf_right(BITMAP* bmp, const TrueTypeFont* font, int x, int y, int colour, const char* format,
                          ...) TTF_PRINTF_FORMAT;
void ttf_textprintf_right_aa(BITMAP* bmp, const TrueTypeFont* font, int x, int y, int colour,
                             const char* format, ...) TTF_PRINTF_FORMAT;

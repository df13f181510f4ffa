// The printf forms: format into a fixed buffer, then draw as textout does.
#include <allegro.h>

#include <cstdarg>

#include "ttf/ttf.h"

// Longer output is cut to fit, terminator included.
static const int kFormatBufferSize = 512;

// The six textout functions share this signature, so one formatting routine can serve them all;
// changing a parameter there means changing it here too.
typedef void (*TextoutForm)(BITMAP* bmp, const TrueTypeFont* font, const char* text, int x, int y,
                            int colour);

// A variadic call cannot be forwarded as it stands, so each public form opens its own va_list and
// passes it here with the matching draw function. The list is read once, and the caller still has
// to end it.
static void format_and_draw(TextoutForm draw, BITMAP* bmp, const TrueTypeFont* font, int x, int y, int colour,
                            const char* format, va_list args) {
  char text[kFormatBufferSize];
  // The size counts bytes, not characters: in UTF-8, 511 one-byte characters fit beside the
  // terminator, but only 255 two-byte ones.
  uvszprintf(text, sizeof(text), format, args);
  draw(bmp, font, text, x, y, colour);
}

void ttf_textprintf(BITMAP* bmp, const TrueTypeFont* font, int x, int y, int colour, const char* format,
                    ...) {
  va_list args;
  va_start(args, format);
  format_and_draw(ttf_textout, bmp, font, x, y, colour, format, args);
  va_end(args);
}

void ttf_textprintf_aa(BITMAP* bmp, const TrueTypeFont* font, int x, int y, int colour, const char* format,
                       ...) {
  va_list args;
  va_start(args, format);
  format_and_draw(ttf_textout_aa, bmp, font, x, y, colour, format, args);
  va_end(args);
}

void ttf_textprintf_centre(BITMAP* bmp, const TrueTypeFont* font, int x, int y, int colour,
                           const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Centring happens after formatting, so it measures the text as cut: with x = 100 and a length
  // of 41, drawing starts at 100 - 20 = 80.
  format_and_draw(ttf_textout_centre, bmp, font, x, y, colour, format, args);
  va_end(args);
}

void ttf_textprintf_centre_aa(BITMAP* bmp, const TrueTypeFont* font, int x, int y, int colour,
                              const char* format, ...) {
  va_list args;
  va_start(args, format);
  format_and_draw(ttf_textout_centre_aa, bmp, font, x, y, colour, format, args);
  va_end(args);
}

void ttf_textprintf_right(BITMAP* bmp, const TrueTypeFont* font, int x, int y, int colour, const char* format,
                          ...) {
  va_list args;
  va_start(args, format);
  // With x = 100 and a formatted length of 41, drawing starts at 59.
  format_and_draw(ttf_textout_right, bmp, font, x, y, colour, format, args);
  va_end(args);
}

void ttf_textprintf_right_aa(BITMAP* bmp, const TrueTypeFont* font, int x, int y, int colour,
                             const char* format, ...) {
  va_list args;
  va_start(args, format);
  format_and_draw(ttf_textout_right_aa, bmp, font, x, y, colour, format, args);
  va_end(args);
}

// From character codes to cached glyphs, and the width of a string.
#include "ttf/ttf_glyphs.h"

#include <allegro.h>

static FT_Long glyph_index_for_code(FT_Face face, int code) {
  if (face->charmap) return static_cast<FT_Long>(FT_Get_Char_Index(face, static_cast<FT_ULong>(code)));
  return code;
}

FT_Glyph ttf_glyph_for_code(const TrueTypeFont* font, int code) {
  if (!font->glyphs) return nullptr;
  FT_Long index = glyph_index_for_code(font->face, code);
  // The cache holds exactly the face's glyphs; anything else is the
  // missing-glyph shape.
  if (index < 0 || index >= font->face->num_glyphs) index = 0;
  return font->glyphs[index];
}

// Advances are 26.6 fixed point; each glyph is truncated to whole pixels.
int ttf_glyph_advance_x(FT_Glyph glyph) { return glyph ? static_cast<int>(glyph->advance.x >> 6) : 0; }

int ttf_glyph_advance_y(FT_Glyph glyph) { return glyph ? static_cast<int>(glyph->advance.y >> 6) : 0; }

int ttf_text_length(const TrueTypeFont* font, const char* text) {
  int length = 0;
  const char* cursor = text;
  for (int code = ugetxc(&cursor); code != 0; code = ugetxc(&cursor)) {
    length += ttf_glyph_advance_x(ttf_glyph_for_code(font, code));
  }
  return length;
}

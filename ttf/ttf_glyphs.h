// Inside the text layer: from a character code to the font's cached glyph.
#pragma once

#include "ttf/ttf.h"

// The cached glyph drawn for character `code`: the charmap's glyph when the
// face has a selected charmap, else glyph number `code`. A code with no glyph
// (also one past the face's glyphs) gives glyph 0. Null when the glyph or
// the whole cache could not be loaded.
FT_Glyph ttf_glyph_for_code(const TrueTypeFont* font, int code);

// Whole pixels the pen moves across a cached glyph; 0 for null.
int ttf_glyph_advance_x(FT_Glyph glyph);
int ttf_glyph_advance_y(FT_Glyph glyph);

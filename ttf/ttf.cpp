// The FreeType engine, font records, their pixel size and the glyph cache
// that every resize rebuilds.
#include "ttf/ttf.h"

#include <cstdlib>
#include <cstring>

// ---- Engine state -----------------------------------------------------------
static FT_Library ttf_library = nullptr;
static bool ttf_engine_started = false;

// Fonts start small; callers choose their size right after loading.
static const int kInitialPixelSize = 8;

// ---- Glyph cache ------------------------------------------------------------

static void release_glyph_cache(TrueTypeFont* font) {
  if (!font->glyphs) return;
  for (FT_Long i = 0; i < font->face->num_glyphs; i++) {
    if (font->glyphs[i]) FT_Done_Glyph(font->glyphs[i]);
  }
  std::free(font->glyphs);
  font->glyphs = nullptr;
}

// A glyph FreeType cannot load stays null: it is drawn as nothing and
// measured as zero width. FT_Get_Glyph gives the advance in 16.16; the cache
// keeps the slot's 26.6 so that a shift by 6 gives whole pixels.
static FT_Glyph load_cached_glyph(FT_Face face, FT_UInt index) {
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) != 0) return nullptr;
  FT_Glyph glyph = nullptr;
  if (FT_Get_Glyph(face->glyph, &glyph) != 0) return nullptr;
  glyph->advance = face->glyph->advance;
  return glyph;
}

// The array keeps its place across resizes (the face's glyph count never
// changes), and each old glyph is released just before its successor is
// loaded, so the allocator hands the same memory straight back. Without an
// array the font still works: it draws nothing and measures 0.
static void rebuild_glyph_cache(TrueTypeFont* font) {
  FT_Long count = font->face->num_glyphs;
  if (!font->glyphs && count > 0) {
    font->glyphs = static_cast<FT_Glyph*>(std::calloc(static_cast<size_t>(count), sizeof(FT_Glyph)));
  }
  if (!font->glyphs) return;
  for (FT_Long i = 0; i < count; i++) {
    if (font->glyphs[i]) FT_Done_Glyph(font->glyphs[i]);
    font->glyphs[i] = load_cached_glyph(font->face, static_cast<FT_UInt>(i));
  }
}

// ---- Engine -----------------------------------------------------------------

int ttf_init(void) {
  if (ttf_engine_started) return 0;
  FT_Error error = FT_Init_FreeType(&ttf_library);
  if (error == 0) ttf_engine_started = true;
  return error;
}

int ttf_exit(void) {
  if (!ttf_engine_started) return 0;
  ttf_engine_started = false;
  FT_Error error = FT_Done_FreeType(ttf_library);
  // A load after shutdown then fails cleanly instead of using a freed engine.
  ttf_library = nullptr;
  return error;
}

// ---- Fonts ------------------------------------------------------------------

TrueTypeFont* ttf_load_font(const char* path) {
  TrueTypeFont* font = static_cast<TrueTypeFont*>(std::calloc(1, sizeof(TrueTypeFont)));
  if (!font) return nullptr;
  if (FT_New_Face(ttf_library, path, 0, &font->face) != 0) {
    std::free(font);
    return nullptr;
  }
  ttf_set_font_size(font, kInitialPixelSize, kInitialPixelSize);
  return font;
}

// The face reads the bytes for as long as it lives, so the font keeps its
// own copy and the caller may free theirs at once.
TrueTypeFont* ttf_load_font_from_memory(const void* data, int size) {
  if (!data || size <= 0) return nullptr;
  TrueTypeFont* font = static_cast<TrueTypeFont*>(std::calloc(1, sizeof(TrueTypeFont)));
  unsigned char* copy = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
  if (!font || !copy) {
    std::free(font);
    std::free(copy);
    return nullptr;
  }
  font->data = copy;
  font->data_size = size;
  std::memcpy(copy, data, static_cast<size_t>(size));
  if (FT_New_Memory_Face(ttf_library, copy, size, 0, &font->face) != 0) {
    std::free(copy);
    std::free(font);
    return nullptr;
  }
  ttf_set_font_size(font, kInitialPixelSize, kInitialPixelSize);
  return font;
}

void ttf_destroy_font(TrueTypeFont* font) {
  if (!font) return;
  release_glyph_cache(font);
  FT_Done_Face(font->face);
  std::free(font->data);
  std::free(font);
}

// ---- Size -------------------------------------------------------------------

static bool size_is_unchanged(const TrueTypeFont* font, int width, int height) {
  if (width == font->width && height == font->height) return true;
  if (width == 0 && height == font->height) return true;
  return height == 0 && width == font->width;
}

int ttf_set_font_size(TrueTypeFont* font, int width, int height) {
  if (size_is_unchanged(font, width, height)) return 0;
  FT_Error error = FT_Set_Pixel_Sizes(font->face, static_cast<FT_UInt>(width), static_cast<FT_UInt>(height));
  if (error == 0) {
    font->width = width;
    font->height = height;
    if (font->width == 0) font->width = height;
    if (font->height == 0) font->height = width;
  }
  // Even a refused size reloads the glyphs, at whatever size the face has.
  rebuild_glyph_cache(font);
  return error == 0 ? 0 : -1;
}

int ttf_get_font_width(const TrueTypeFont* font) { return font->width; }

int ttf_get_font_height(const TrueTypeFont* font) { return font->height; }

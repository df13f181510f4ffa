// Loading fonts, the engine's start and stop, and the pixel-size rules with
// their effect on the glyph cache.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ttf/ttf_test_support.h"
#include "ttf/ttf.h"

namespace {

// Serves as the loop bound over the cache, so a test first asserts that the face has this many
// glyphs.
const FT_Long kVeraGlyphCount = 268;

// Each test starts with the engine running. Nothing stops it afterwards, so a later SetUp may call
// ttf_init on a running engine and still expects 0.
class FontSizeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ttf_init(), 0); }
};

TrueTypeFont* load_vera_from_path() { return ttf_load_font(kVeraPath); }

// The byte vector is gone when this returns, so each test that loads its font here also depends on
// the font keeping its own copy.
TrueTypeFont* load_vera_from_memory() {
  std::vector<unsigned char> bytes = read_file_bytes(kVeraPath);
  return ttf_load_font_from_memory(bytes.data(), static_cast<int>(bytes.size()));
}

// Both loaders must end in the same state: 8 by 8 pixels and no empty cache entry. Asking for
// height 20 with width 0 must then give 20 by 20.
TEST_F(FontSizeTest, BothLoadsGiveAnEightPixelFontWithEveryGlyphCached) {
  for (auto load : {load_vera_from_path, load_vera_from_memory}) {
    TrueTypeFont* font = load();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(ttf_get_font_width(font), 8);
    EXPECT_EQ(ttf_get_font_height(font), 8);
    ASSERT_EQ(font->face->num_glyphs, kVeraGlyphCount);
    ASSERT_NE(font->glyphs, nullptr);
    for (FT_Long i = 0; i < kVeraGlyphCount; i++) EXPECT_NE(font->glyphs[i], nullptr) << "glyph " << i;
    EXPECT_EQ(ttf_set_font_size(font, 0, 20), 0);
    EXPECT_EQ(ttf_get_font_width(font), 20);
    EXPECT_EQ(ttf_get_font_height(font), 20);
    ttf_destroy_font(font);
  }
}

// Compares a font loaded from memory with one loaded by path, after the caller's buffer has been
// wiped and released.
TEST_F(FontSizeTest, PathFontKeepsNoBytesAndMemoryFontKeepsItsOwnCopy) {
  std::vector<unsigned char> bytes = read_file_bytes(kVeraPath);
  TrueTypeFont* from_memory = ttf_load_font_from_memory(bytes.data(), static_cast<int>(bytes.size()));
  TrueTypeFont* from_path = ttf_load_font(kVeraPath);
  ASSERT_NE(from_memory, nullptr);
  ASSERT_NE(from_path, nullptr);
  EXPECT_EQ(from_path->data, nullptr);
  EXPECT_EQ(from_path->data_size, 0);
  EXPECT_NE(from_memory->data, bytes.data());
  EXPECT_EQ(from_memory->data_size, static_cast<int>(bytes.size()));

  // The face must not read the caller's buffer after the load.
  std::fill(bytes.begin(), bytes.end(), 0);
  bytes.clear();
  bytes.shrink_to_fit();
  // A size different from the 8 pixels of the load makes the glyphs load again, which needs the
  // font data once more.
  ttf_set_font_size(from_memory, 0, 30);
  ttf_set_font_size(from_path, 0, 30);
  // Without this, two fonts that both measure 0 would pass the comparison below.
  EXPECT_GT(ttf_text_length(from_path, "Bramwick"), 0);
  EXPECT_EQ(ttf_text_length(from_memory, "Bramwick"), ttf_text_length(from_path, "Bramwick"));
  ttf_destroy_font(from_memory);
  ttf_destroy_font(from_path);
}

// Covers readable bytes that are no font, a size of zero, a null buffer and a missing path.
// Destroying a null font must be harmless, since a failed load returns null.
TEST_F(FontSizeTest, WhatIsNotAFontGivesNoFont) {
  const char not_a_font[] = "This is a plain text file and certainly not a TrueType font.";
  EXPECT_EQ(ttf_load_font_from_memory(not_a_font, sizeof(not_a_font)), nullptr);
  EXPECT_EQ(ttf_load_font_from_memory(not_a_font, 0), nullptr);
  EXPECT_EQ(ttf_load_font_from_memory(nullptr, 100), nullptr);
  EXPECT_EQ(ttf_load_font("/nonexistent/NoSuchFont.ttf"), nullptr);
  ttf_destroy_font(nullptr);
}

// Starting twice and stopping twice both report 0, and a load while the engine is stopped gives
// null. The test starts the engine again to show that loading then works.
TEST_F(FontSizeTest, EngineStartsOnceAndStopsOnce) {
  EXPECT_EQ(ttf_init(), 0);  // already running
  EXPECT_EQ(ttf_exit(), 0);
  EXPECT_EQ(ttf_exit(), 0);  // not running
  EXPECT_EQ(ttf_load_font(kVeraPath), nullptr);
  EXPECT_EQ(ttf_init(), 0);
  TrueTypeFont* font = ttf_load_font(kVeraPath);
  EXPECT_NE(font, nullptr);
  ttf_destroy_font(font);
}

// A rebuild of the cache overwrites every entry's advance; a mark left in
// glyph 0 shows whether a call reloaded the glyphs.
const FT_Pos kCacheMark = 12345;

struct SizeCall {
  int width;
  int height;
};

TEST_F(FontSizeTest, CallsThatChangeNothingKeepTheCache) {
  TrueTypeFont* font = load_vera_from_memory();
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(ttf_set_font_size(font, 20, 30), 0);
  // The array's address and the mark together show that the cache was neither replaced nor
  // refilled in place.
  FT_Glyph* cache = font->glyphs;
  font->glyphs[0]->advance.x = kCacheMark;
  // A zero dimension counts as unchanged when the other equals the stored one: at 20x30, both 0x30
  // and 20x0 leave 20x30.
  for (SizeCall call : {SizeCall{20, 30}, SizeCall{0, 30}, SizeCall{20, 0}}) {
    EXPECT_EQ(ttf_set_font_size(font, call.width, call.height), 0);
    EXPECT_EQ(ttf_get_font_width(font), 20);
    EXPECT_EQ(ttf_get_font_height(font), 30);
    EXPECT_EQ(font->glyphs, cache);
    EXPECT_EQ(font->glyphs[0]->advance.x, kCacheMark) << call.width << "x" << call.height;
  }
  // Here the height does change, so the zero width takes the new height and the size becomes 40x40
  // instead of 20x40.
  EXPECT_EQ(ttf_set_font_size(font, 0, 40), 0);
  EXPECT_EQ(ttf_get_font_width(font), 40);
  EXPECT_EQ(ttf_get_font_height(font), 40);
  EXPECT_NE(font->glyphs[0]->advance.x, kCacheMark);
  ttf_destroy_font(font);
}

TEST_F(FontSizeTest, WidthOnlyGivesASquareSize) {
  TrueTypeFont* font = load_vera_from_memory();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(ttf_set_font_size(font, 25, 0), 0);
  EXPECT_EQ(ttf_get_font_width(font), 25);
  EXPECT_EQ(ttf_get_font_height(font), 25);
  ttf_destroy_font(font);
}

// Checks a cached advance against a glyph rendered separately at the same size.
TEST_F(FontSizeTest, CacheAdvancesFollowTheSize) {
  TrueTypeFont* font = load_vera_from_memory();
  ASSERT_NE(font, nullptr);
  ttf_set_font_size(font, 0, 30);
  ReferenceFace reference(30);
  FT_UInt w = reference.index_of('W');
  // The shift drops six fractional bits, as advances here count 64ths of a pixel: 1280 would be 20
  // pixels.
  EXPECT_EQ(font->glyphs[w]->advance.x >> 6, reference.render(w, FT_RENDER_MODE_NORMAL).advance);
  ttf_destroy_font(font);
}

// A bitmap-only face refuses every size but its own (5x7).
TEST_F(FontSizeTest, RefusedSizeKeepsTheStoredSizeAndStillRebuildsTheCache) {
  TrueTypeFont* font = ttf_load_font(kFixedBitmapFontPath);
  ASSERT_NE(font, nullptr) << kFixedBitmapFontPath;
  // The 8x8 of the load was refused, so nothing was ever stored.
  EXPECT_EQ(ttf_get_font_width(font), 0);
  EXPECT_EQ(ttf_get_font_height(font), 0);
  ASSERT_NE(font->glyphs, nullptr);
  // A marked glyph planted in the cache disappears only by a rebuild.
  TrueTypeFont* vera = load_vera_from_memory();
  ASSERT_NE(vera, nullptr);
  // The old glyph is released first because the copy overwrites the only pointer to it.
  FT_Done_Glyph(font->glyphs[0]);
  // A copy gives each font its own glyph, so destroying both fonts frees each one once.
  ASSERT_EQ(FT_Glyph_Copy(vera->glyphs[0], &font->glyphs[0]), 0);
  font->glyphs[0]->advance.x = kCacheMark;

  // The refusal is reported as -1 and the stored size stays 0, yet the mark must be gone: the
  // rebuild does not depend on the size being accepted.
  EXPECT_EQ(ttf_set_font_size(font, 0, 40), -1);
  EXPECT_EQ(ttf_get_font_width(font), 0);
  EXPECT_EQ(ttf_get_font_height(font), 0);
  ASSERT_NE(font->glyphs, nullptr);
  ASSERT_NE(font->glyphs[0], nullptr);
  EXPECT_NE(font->glyphs[0]->advance.x, kCacheMark);

  EXPECT_EQ(ttf_set_font_size(font, 0, 7), 0);
  EXPECT_EQ(ttf_get_font_width(font), 7);
  EXPECT_EQ(ttf_get_font_height(font), 7);
  // Eight letters, each 5 pixels wide, measure 40, although the stored width is 7: text is
  // measured by the glyphs' advances.
  EXPECT_EQ(ttf_text_length(font, "Bramwick"), 8 * 5);
  ttf_destroy_font(font);
  ttf_destroy_font(vera);
}

// A bitmap font has no grey levels to blend, so the one-bit and the anti-aliased call must give
// identical pixels.
TEST_F(FontSizeTest, BitmapOnlyFontDrawsItsOwnImagesInBothForms) {
  TrueTypeFont* font = ttf_load_font(kFixedBitmapFontPath);
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(ttf_set_font_size(font, 0, 7), 0);
  BITMAP* one_bit = create_bitmap(60, 20);
  BITMAP* smooth = create_bitmap(60, 20);
  clear_to_color(one_bit, makecol(9, 9, 9));
  clear_to_color(smooth, makecol(9, 9, 9));
  // The text mode is shared by all fonts, so the previous value is kept and put back at the end.
  int previous = ttf_text_mode(-1);
  ttf_textout(one_bit, font, "Bramwick", 2, 2, makecol(255, 255, 255));
  ttf_textout_aa(smooth, font, "Bramwick", 2, 2, makecol(255, 255, 255));
  int ink = 0;
  for (int y = 0; y < one_bit->h; y++) {
    for (int x = 0; x < one_bit->w; x++) {
      ASSERT_EQ(getpixel(smooth, x, y), getpixel(one_bit, x, y));
      ink += getpixel(one_bit, x, y) == makecol(255, 255, 255);
    }
  }
  // Two untouched bitmaps would also match, so enough pixels must carry the text colour.
  EXPECT_GT(ink, 20);
  ttf_text_mode(previous);
  destroy_bitmap(one_bit);
  destroy_bitmap(smooth);
  ttf_destroy_font(font);
}

}  // namespace

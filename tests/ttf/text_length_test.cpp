// The width of a string: truncated glyph advances, summed.
#include "tests/ttf/text_test_fixture.h"

namespace {

using TextLengthTest = TextTest;

// Adds up the advances that the separately opened reference face reports at the same pixel size,
// so the layer is not measured against itself. An empty string has no glyph to add and gives 0.
TEST_F(TextLengthTest, SumsEachGlyphsWholePixelAdvance) {
  EXPECT_EQ(ttf_text_length(font_, ""), 0);
  for (const char* text : {"W", "Bramwick", "Game Over", "iiiiiiiiii"}) {
    int expected = 0;
    for (FT_UInt index : indices_of(text))
      expected += reference_.render(index, FT_RENDER_MODE_NORMAL).advance;
    EXPECT_EQ(ttf_text_length(font_, text), expected) << text;
  }
}

TEST_F(TextLengthTest, TruncatesEachGlyphBeforeAdding) {
  // Hinted advances are whole pixels; a fractional one is planted.
  font_->glyphs[FT_Get_Char_Index(font_->face, 'i')]->advance.x = 3 * 64 + 40;
  // The planted 232 is 3.625 pixels in 64ths. Cut to 3 for each of the ten glyphs it gives 30;
  // summing first would give 2320 >> 6 = 36.
  EXPECT_EQ(ttf_text_length(font_, "iiiiiiiiii"), 30);
}

TEST_F(TextLengthTest, UnmappedCharacterMeasuresAsGlyphZero) {
  int missing = static_cast<int>(font_->glyphs[0]->advance.x >> 6);
  ASSERT_GT(missing, 0);
  // The three bytes are one UTF-8 character, so one advance is expected, not three.
  EXPECT_EQ(ttf_text_length(font_, "\xE4\xB8\x80"), missing);  // U+4E00
  EXPECT_EQ(ttf_text_length(font_, "A\xE4\xB8\x80"), ttf_text_length(font_, "A") + missing);
}

TEST_F(TextLengthTest, WithoutACharmapCodesAreGlyphNumbers) {
  font_->face->charmap = nullptr;
  EXPECT_EQ(ttf_text_length(font_, "A"), static_cast<int>(font_->glyphs[int{'A'}]->advance.x >> 6));
  // U+4E00 is past Vera's 268 glyphs.
  EXPECT_EQ(ttf_text_length(font_, "\xE4\xB8\x80"), static_cast<int>(font_->glyphs[0]->advance.x >> 6));
}

}  // namespace

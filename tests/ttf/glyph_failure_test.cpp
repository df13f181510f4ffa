// Glyphs FreeType cannot give: an empty cache entry, a missing glyph array,
// a glyph whose copy or rasterisation fails.
#include <ft2build.h>
#include FT_RENDER_H

#include "tests/ttf/text_test_fixture.h"

namespace {

const int kX = 10;
const int kY = 20;

// An outline glyph class whose copy or preparation for rendering fails;
// everything else is the real outline class's.
const FT_Glyph_Class* real_outline_class = nullptr;

FT_Error copy_fails(FT_Glyph, FT_Glyph) { return FT_Err_Out_Of_Memory; }
FT_Error prepare_fails(FT_Glyph, FT_GlyphSlot) { return FT_Err_Invalid_Outline; }

class GlyphFailureTest : public TextTest {
 protected:
  void TearDown() override {
    if (broken_) broken_->clazz = real_outline_class;
    TextTest::TearDown();
  }

  // Makes the cached glyph of `code` fail at copy or at rendering.
  void break_glyph(int code, bool at_copy) {
    broken_ = font_->glyphs[FT_Get_Char_Index(font_->face, static_cast<FT_ULong>(code))];
    real_outline_class = broken_->clazz;
    failing_class_ = *real_outline_class;
    if (at_copy) {
      failing_class_.glyph_copy = copy_fails;
    } else {
      failing_class_.glyph_prepare = prepare_fails;
    }
    broken_->clazz = &failing_class_;
  }

  FT_Glyph broken_ = nullptr;
  FT_Glyph_Class failing_class_{};
};

using Draw = void (*)(BITMAP*, const TrueTypeFont*, const char*, int, int, int);

TEST_F(GlyphFailureTest, GlyphThatCannotBeCopiedOrRenderedLeavesAGapOfItsWidth) {
  for (bool at_copy : {true, false}) {
    for (Draw draw : {Draw(ttf_textout), Draw(ttf_textout_aa)}) {
      TearDown();
      SetUp();
      break_glyph('l', at_copy);
      draw(canvas_, font_, "lX", kX, kY, kInk());
      draw(expected_, font_, "X", kX + ttf_text_length(font_, "l"), kY, kInk());
      EXPECT_GT(ttf_text_length(font_, "l"), 0);
      EXPECT_EQ(ttf_text_length(font_, "lX"), ttf_text_length(font_, "l") + ttf_text_length(font_, "X"));
      EXPECT_EQ(count_differences(canvas_, expected_), 0) << (at_copy ? "copy" : "render");
    }
  }
}

TEST_F(GlyphFailureTest, EmptyCacheEntryDrawsNothingAndTakesNoRoom) {
  FT_UInt l = FT_Get_Char_Index(font_->face, 'l');
  FT_Done_Glyph(font_->glyphs[l]);
  font_->glyphs[l] = nullptr;
  EXPECT_EQ(ttf_text_length(font_, "lXl"), ttf_text_length(font_, "X"));
  ttf_textout(canvas_, font_, "lXl", kX, kY, kInk());
  ttf_textout_aa(canvas_, font_, "lXl", kX, kY + 40, kInk());
  ttf_textout(expected_, font_, "X", kX, kY, kInk());
  ttf_textout_aa(expected_, font_, "X", kX, kY + 40, kInk());
  EXPECT_EQ(count_differences(canvas_, expected_), 0);
}

TEST_F(GlyphFailureTest, FontWithoutItsGlyphArrayMeasuresNothingAndDrawsOnlyTheBox) {
  FT_Glyph* glyphs = font_->glyphs;
  font_->glyphs = nullptr;  // as when the array could not be allocated
  EXPECT_EQ(ttf_text_length(font_, "Bramwick"), 0);
  ttf_text_mode(kFill());
  ttf_textout(canvas_, font_, "Bramwick", kX, kY, kInk());
  ttf_textout_aa(canvas_, font_, "Bramwick", kX + 50, kY, kInk());
  ttf_textout_centre(canvas_, font_, "Bramwick", kX + 100, kY, kInk());
  for (int column : {kX, kX + 50, kX + 100}) vline(expected_, column, kY, kY + kSize, kFill());
  EXPECT_EQ(count_differences(canvas_, expected_), 0);
  font_->glyphs = glyphs;
}

}  // namespace

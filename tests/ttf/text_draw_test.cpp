// Drawing strings: glyph images and their placement, the background modes,
// the aligned and formatted forms, and clipping.
#include <allegro.h>
// For the drawing mode Allegro is left in.
#include <allegro/internal/aintern.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/ttf/text_test_fixture.h"

namespace {

using TextDrawTest = TextTest;

const int kX = 10;
const int kY = 20;

// Counts over the whole bitmap; the tests use it to make sure a reference picture is not blank.
int count_colour(BITMAP* bmp, int colour) {
  int count = 0;
  for (int y = 0; y < bmp->h; y++) {
    for (int x = 0; x < bmp->w; x++) count += getpixel(bmp, x, y) == colour;
  }
  return count;
}

// Each channel of `mixed` lies between those of the two colours (16-bit
// channels are coarse, so a step of rounding either way is allowed).
bool lies_between(int mixed, int a, int b) {
  // The margin of 8 is one step of a 5-bit channel: between 40 and 100, values from 32 to 108
  // pass.
  auto between = [](int value, int x, int y) {
    return value >= std::min(x, y) - 8 && value <= std::max(x, y) + 8;
  };
  return between(getr(mixed), getr(a), getr(b)) && between(getg(mixed), getg(a), getg(b)) &&
         between(getb(mixed), getb(a), getb(b));
}

// Compares each string with glyphs rendered by the reference face and painted one after another.
// Both bitmaps are cleared for each string so that no earlier text can hide a difference.
TEST_F(TextDrawTest, OneBitGlyphsAreFreeTypesImagesOnTheBaseline) {
  for (const char* text : {"F", "7", "W", "g|", "Bramwick"}) {
    clear_to_color(canvas_, kPaper());
    clear_to_color(expected_, kPaper());
    ttf_textout(canvas_, font_, text, kX, kY, kInk());
    // The final -1 stands for no background colour, so clear bits leave the paper showing.
    paint_one_bit_reference(expected_, reference_, indices_of(text), kX, kY, kSize, kInk(), -1);
    // A blank reference would match a call that drew nothing.
    EXPECT_GT(count_colour(expected_, kInk()), 0);
    EXPECT_EQ(count_differences(canvas_, expected_), 0) << text;
  }
}

// With a fill colour the text stands on a solid box, and clear bits inside the glyphs take that
// colour too.
TEST_F(TextDrawTest, OneBitWithFillColourPaintsTheBoxAndClearBits) {
  ttf_text_mode(kFill());
  const char* text = "Wag|";
  ttf_textout(canvas_, font_, text, kX, kY, kInk());
  // rectfill includes both corners, so the box is one pixel wider than the measured length and one
  // pixel higher than kSize.
  rectfill(expected_, kX, kY, kX + ttf_text_length(font_, text), kY + kSize, kFill());
  paint_one_bit_reference(expected_, reference_, indices_of(text), kX, kY, kSize, kInk(), kFill());
  EXPECT_EQ(count_differences(canvas_, expected_), 0);
}

// Drawing the same text twice in XOR mode restores the picture, which works only if the glyph
// pixels go through Allegro's current drawing mode.
TEST_F(TextDrawTest, OneBitTransparentPlotsInAllegrosDrawingMode) {
  paint_test_picture(canvas_);
  blit(canvas_, expected_, 0, 0, 0, 0, canvas_->w, canvas_->h);
  xor_mode(TRUE);
  ttf_textout(canvas_, font_, "Bramwick", kX, kY, kInk());
  // Shows that the first pass changed something; otherwise the final match would prove nothing.
  EXPECT_GT(count_differences(canvas_, expected_), 0);
  ttf_textout(canvas_, font_, "Bramwick", kX, kY, kInk());
  // The drawing mode is global to Allegro, so it is put back before the test ends.
  solid_mode();
  EXPECT_EQ(count_differences(canvas_, expected_), 0);
}

// An empty string has length 0, but the box runs from x to x + 0 inclusive and so is one pixel
// wide. The one-bit and the smooth form must agree on this.
TEST_F(TextDrawTest, EmptyStringWithFillColourPaintsOnlyAOnePixelColumn) {
  ttf_text_mode(kFill());
  ttf_textout(canvas_, font_, "", kX, kY, kInk());
  ttf_textout_aa(canvas_, font_, "", kX + 50, kY, kInk());
  for (int column : {kX, kX + 50}) vline(expected_, column, kY, kY + kSize, kFill());
  EXPECT_EQ(count_differences(canvas_, expected_), 0);
}

TEST_F(TextDrawTest, UnmappedCharacterDrawsGlyphZeroAndMovesOnByItsAdvance) {
  // The literal is split because a hex escape takes every hex digit that follows: joined, \x80 and
  // A would be read as one escape.
  ttf_textout(canvas_, font_,
              "\xE4\xB8\x80"
              "A",
              kX, kY, kInk());  // U+4E00, then A
  paint_one_bit_reference(expected_, reference_, {0, reference_.index_of('A')}, kX, kY, kSize, kInk(), -1);
  EXPECT_EQ(count_differences(canvas_, expected_), 0);
}

// With no charmap the character code itself is the glyph number: 'A' draws glyph 65, while U+4E00
// is 19968, beyond the font's last glyph, and draws glyph 0.
TEST_F(TextDrawTest, WithoutACharmapCodesDrawGlyphNumbersAndLargeOnesGlyphZero) {
  font_->face->charmap = nullptr;
  ttf_textout(canvas_, font_, "A\xE4\xB8\x80", kX, kY, kInk());
  paint_one_bit_reference(expected_, reference_, {'A', 0}, kX, kY, kSize, kInk(), -1);
  EXPECT_GT(count_colour(expected_, kInk()), 0);
  EXPECT_EQ(count_differences(canvas_, expected_), 0);
}

// Grey levels of each pixel the reference glyphs cover once; -1 elsewhere.
std::vector<int> reference_greys(const ReferenceFace& reference, const std::vector<FT_UInt>& indices,
                                 BITMAP* bmp, int x, int y, int height) {
  // A pixel no glyph touches stays -1, which differs from level 0, a pixel inside a glyph's image
  // with no ink. Callers treat the two differently when a fill colour is set.
  std::vector<int> greys(static_cast<size_t>(bmp->w * bmp->h), -1);
  std::vector<int> covers(greys.size(), 0);
  int pen = x;
  for (FT_UInt index : indices) {
    ReferenceGlyph glyph = reference.render(index, FT_RENDER_MODE_NORMAL);
    for (int row = 0; row < glyph.rows; row++) {
      for (int column = 0; column < glyph.width; column++) {
        // The baseline lies at y + height and `top` counts upwards from it: with y 20, height 30
        // and top 22 the first row is 28. Nothing is clipped, so each glyph must lie inside the
        // bitmap.
        size_t at = static_cast<size_t>((y + height - glyph.top + row) * bmp->w + pen + glyph.left + column);
        greys[at] = glyph.level(column, row);
        covers[at]++;
      }
    }
    // The pen moves by the advance and not by the image width, so neighbouring images can overlap.
    pen += glyph.advance;
  }
  for (size_t i = 0; i < greys.size(); i++) {
    if (covers[i] > 1) greys[i] = -2;  // drawn over twice: not checked
  }
  return greys;
}

// Allegro's translucent mix of `ink` over `before` at 32 bits with the
// weight set_trans_blender(0, 0, 0, grey) gives: grey + 1 parts of 256 (none
// for grey 0), red and blue worked out together, in unsigned long arithmetic
// whose borrows it keeps.
int trans_mix_32(int ink, int before, int grey) {
  const unsigned long x = static_cast<unsigned long>(ink);
  const unsigned long y = static_cast<unsigned long>(before);
  // Grey 255 gives 256 parts, exactly the ink, and grey 0 gives exactly the old pixel.
  const unsigned long n = grey ? static_cast<unsigned long>(grey) + 1 : 0;
  // Where the ink's channel is lower, the difference wraps round, and the masks at the end cut off
  // the high bits this leaves. Adding all of y brings in its green as well, which the same mask
  // removes.
  const unsigned long red_blue = ((x & 0xFF00FF) - (y & 0xFF00FF)) * n / 256 + y;
  // With ink green 205, old green 5 and grey 127 the weight is 128, so the result is 200 * 128 /
  // 256 + 5 = 105.
  const unsigned long green = ((x & 0xFF00) - (y & 0xFF00)) * n / 256 + (y & 0xFF00);
  return static_cast<int>((red_blue & 0xFF00FF) | (green & 0xFF00));
}

// Each pixel a glyph covers is the picture mixed with the text colour at
// that pixel's grey level, exactly: on a 32-bit bitmap nothing rounds.
TEST_F(TextDrawTest, AntiAliasedTransparentMixesWithThePictureAndEndsInSolidMode) {
  const char* text = "Wag";
  // A local object restores the depth even when an ASSERT returns early. It is declared before the
  // bitmaps because create_bitmap uses the current depth.
  struct Depth32 {
    Depth32() { set_color_depth(32); }
    ~Depth32() { set_color_depth(16); }  // the depth every other test draws at
  } depth;
  // Owned by a smart pointer because a failed ASSERT leaves the function before any clean-up at
  // its end.
  std::unique_ptr<BITMAP, void (*)(BITMAP*)> canvas_owner(create_bitmap(canvas_->w, canvas_->h),
                                                          destroy_bitmap);
  std::unique_ptr<BITMAP, void (*)(BITMAP*)> before_owner(create_bitmap(canvas_->w, canvas_->h),
                                                          destroy_bitmap);
  BITMAP* canvas = canvas_owner.get();
  BITMAP* before = before_owner.get();
  // makecol packs for the current colour depth, so this colour has to be made after the switch to
  // 32 bits.
  const int ink = makecol(255, 205, 4);
  ASSERT_NE(canvas, nullptr);
  ASSERT_NE(before, nullptr);
  paint_test_picture(canvas);
  blit(canvas, before, 0, 0, 0, 0, canvas->w, canvas->h);
  // Starting in XOR mode makes the next check meaningful: solid mode afterwards can only come from
  // the text call.
  xor_mode(TRUE);
  ttf_textout_aa(canvas, font_, text, kX, kY, ink);
  EXPECT_EQ(_drawing_mode, DRAW_MODE_SOLID);

  std::vector<int> greys = reference_greys(reference_, indices_of(text), canvas, kX, kY, kSize);
  int mixed = 0;
  for (int y = 0; y < canvas->h; y++) {
    for (int x = 0; x < canvas->w; x++) {
      int grey = greys[static_cast<size_t>(y * canvas->w + x)];
      if (grey == -2) continue;  // two glyphs overlap here
      int was = getpixel(before, x, y);
      // Pixels outside every glyph must be exactly as before; the others follow the blender's own
      // arithmetic.
      int expected = grey < 0 ? was : trans_mix_32(ink, was, grey);
      ASSERT_EQ(getpixel(canvas, x, y), expected) << x << "," << y << " grey " << grey;
      // Counts only true mixtures, so the total below shows that blending was really exercised.
      mixed += grey > 0 && grey < 255;
    }
  }
  EXPECT_GT(mixed, 100);
  // Solid mode writes the exact colour, whatever blender the text left.
  putpixel(canvas, 0, 0, makecol(255, 255, 255));
  EXPECT_EQ(getpixel(canvas, 0, 0), makecol(255, 255, 255));
}

// Here the text is shaded against the fill colour and not the picture. Expected values depend on
// the grey level and on whether the pixel lies in the box; overlapped pixels, marked -2, match no
// branch and go unchecked.
TEST_F(TextDrawTest, AntiAliasedWithFillColourShadesFromBackgroundToText) {
  const char* text = "Wag";
  ttf_text_mode(kFill());
  ttf_textout_aa(canvas_, font_, text, kX, kY, kInk());
  int length = ttf_text_length(font_, text);
  std::vector<int> greys = reference_greys(reference_, indices_of(text), canvas_, kX, kY, kSize);
  int shades = 0;
  for (int y = 0; y < canvas_->h; y++) {
    for (int x = 0; x < canvas_->w; x++) {
      int grey = greys[static_cast<size_t>(y * canvas_->w + x)];
      int pixel = getpixel(canvas_, x, y);
      // Both far edges are included, as in the box the text call paints.
      bool in_box = x >= kX && x <= kX + length && y >= kY && y <= kY + kSize;
      // Level 0 must show the fill colour even where a glyph's image reaches outside the box.
      if (grey == 0 || (grey == -1 && in_box)) {
        ASSERT_EQ(pixel, kFill()) << x << "," << y;
      } else if (grey == -1) {
        ASSERT_EQ(pixel, kPaper()) << x << "," << y;
      } else if (grey == 255) {
        ASSERT_EQ(pixel, kInk()) << x << "," << y;
      } else if (grey > 0) {
        ASSERT_TRUE(lies_between(pixel, kFill(), kInk())) << x << "," << y;
        // At least one pixel must differ from both end colours, or text without any smoothing
        // would pass.
        shades += pixel != kFill() && pixel != kInk();
      }
    }
  }
  EXPECT_GT(shades, 0);
}

// A string `ttf_text_length` measures as 7 pixels.
std::string seven_pixel_text(TrueTypeFont* font) {
  // Tries each size with each printable character, first doubled and then single. The font is left
  // at the size that matched, and the caller draws at that size.
  for (int size = 8; size <= 40; size++) {
    ttf_set_font_size(font, 0, size);
    for (char c = '!'; c <= '~'; c++) {
      std::string text(1, c);
      text += c;
      if (ttf_text_length(font, text.c_str()) == 7) return text;
      if (ttf_text_length(font, text.c_str() + 1) == 7) return text.substr(1);
    }
  }
  return "";
}

// Pairs an aligned or formatted call with the plain call that should give the same picture. The
// odd width matters: centring subtracts 7 / 2 = 3 and starts at 97, where rounding up would give
// 96; right alignment starts at 100 - 7 = 93.
struct AlignedForm {
  const char* name;
  std::function<void(BITMAP*, TrueTypeFont*, const char*, int)> aligned;
  std::function<void(BITMAP*, TrueTypeFont*, const char*, int)> plain;
  int start;  // where a 7-pixel string aligned at x = 100 begins
};

// Each form draws at x = 100 and its plain partner at the start worked out by hand, so the
// expected position does not come from the library's own alignment.
TEST_F(TextDrawTest, AlignedAndFormattedFormsStartWhereTheirAlignmentSays) {
  std::string text = seven_pixel_text(font_);
  ASSERT_FALSE(text.empty());
  int ink = kInk();
  // The plain partners fix the row and colour, leaving x as the only thing that varies between
  // forms.
  auto one_bit = [ink](BITMAP* b, TrueTypeFont* f, const char* t, int x) {
    ttf_textout(b, f, t, x, kY, ink);
  };
  auto smooth = [ink](BITMAP* b, TrueTypeFont* f, const char* t, int x) {
    ttf_textout_aa(b, f, t, x, kY, ink);
  };
  const AlignedForm forms[] = {
      {"centre",
       [ink](BITMAP* b, TrueTypeFont* f, const char* t, int x) { ttf_textout_centre(b, f, t, x, kY, ink); },
       one_bit, 97},
      {"centre_aa",
       [ink](BITMAP* b, TrueTypeFont* f, const char* t, int x) {
         ttf_textout_centre_aa(b, f, t, x, kY, ink);
       },
       smooth, 97},
      {"right",
       [ink](BITMAP* b, TrueTypeFont* f, const char* t, int x) { ttf_textout_right(b, f, t, x, kY, ink); },
       one_bit, 93},
      {"right_aa",
       [ink](BITMAP* b, TrueTypeFont* f, const char* t, int x) { ttf_textout_right_aa(b, f, t, x, kY, ink); },
       smooth, 93},
      {"printf",
       [ink](BITMAP* b, TrueTypeFont* f, const char* t, int x) { ttf_textprintf(b, f, x, kY, ink, "%s", t); },
       one_bit, 100},
      {"printf_aa",
       [ink](BITMAP* b, TrueTypeFont* f, const char* t, int x) {
         ttf_textprintf_aa(b, f, x, kY, ink, "%s", t);
       },
       smooth, 100},
      {"printf_centre",
       [ink](BITMAP* b, TrueTypeFont* f, const char* t, int x) {
         ttf_textprintf_centre(b, f, x, kY, ink, "%s", t);
       },
       one_bit, 97},
      {"printf_centre_aa",
       [ink](BITMAP* b, TrueTypeFont* f, const char* t, int x) {
         ttf_textprintf_centre_aa(b, f, x, kY, ink, "%s", t);
       },
       smooth, 97},
      {"printf_right",
       [ink](BITMAP* b, TrueTypeFont* f, const char* t, int x) {
         ttf_textprintf_right(b, f, x, kY, ink, "%s", t);
       },
       one_bit, 93},
      {"printf_right_aa",
       [ink](BITMAP* b, TrueTypeFont* f, const char* t, int x) {
         ttf_textprintf_right_aa(b, f, x, kY, ink, "%s", t);
       },
       smooth, 93},
  };
  for (const AlignedForm& form : forms) {
    clear_to_color(canvas_, kPaper());
    clear_to_color(expected_, kPaper());
    form.aligned(canvas_, font_, text.c_str(), 100);
    form.plain(expected_, font_, text.c_str(), form.start);
    // Some pixel must differ from the paper, or two blank pictures would count as a match.
    EXPECT_LT(count_colour(expected_, kPaper()), expected_->w * expected_->h) << form.name;
    EXPECT_EQ(count_differences(canvas_, expected_), 0) << form.name;
  }
}

TEST_F(TextDrawTest, FormattedTextIsCutToFiveHundredElevenBytes) {
  // A small size keeps a bitmap for 571 characters reasonably narrow.
  ASSERT_EQ(ttf_set_font_size(font_, 0, 8), 0);
  // The kept part is mostly dots and the tail is all W, so a cut in the wrong place changes the
  // picture.
  std::string kept(511, '.');
  kept[0] = 'W';
  std::string text = kept + std::string(60, 'W');
  BITMAP* wide[3];
  for (BITMAP*& bmp : wide) {
    // The width is measured from the uncut text, so a tail that was drawn would be visible and not
    // clipped away.
    bmp = create_bitmap(ttf_text_length(font_, text.c_str()) + 20, 12);
    ASSERT_NE(bmp, nullptr);
    clear_to_color(bmp, kPaper());
  }
  ttf_textprintf_aa(wide[0], font_, 0, 0, kInk(), "%s", text.c_str());
  ttf_textout_aa(wide[1], font_, kept.c_str(), 0, 0, kInk());
  ttf_textout_aa(wide[2], font_, text.c_str(), 0, 0, kInk());
  EXPECT_EQ(count_differences(wide[0], wide[1]), 0);
  // The unformatted call draws the whole string, which shows both that the tail leaves ink and
  // that the limit belongs to the formatted form.
  EXPECT_GT(count_differences(wide[0], wide[2]), 0);
  for (BITMAP* bmp : wide) destroy_bitmap(bmp);
}

// Draws the same text on a 12 by 12 bitmap and on the large canvas shifted by 50, then compares
// that window. Clipping must remove pixels without moving or changing those that remain.
TEST_F(TextDrawTest, GlyphsAreClippedAtTheBitmapEdges) {
  ttf_text_mode(kFill());
  BITMAP* small = create_bitmap(12, 12);
  ASSERT_NE(small, nullptr);
  // Offset -6 starts the first string at (-6, -10), across the left and top edges; -20 starts
  // further out; 3 starts inside horizontally and runs towards the right edge.
  for (int offset : {-6, -20, 3}) {
    clear_to_color(small, kPaper());
    clear_to_color(canvas_, kPaper());
    ttf_textout(small, font_, "Wg", offset, offset - 4, kInk());
    ttf_textout_aa(small, font_, "gW", offset + 2, offset, kInk());
    // The shift keeps even the furthest start on the canvas: offset -20 begins at (30, 26).
    ttf_textout(canvas_, font_, "Wg", 50 + offset, 50 + offset - 4, kInk());
    ttf_textout_aa(canvas_, font_, "gW", 50 + offset + 2, 50 + offset, kInk());
    for (int y = 0; y < small->h; y++) {
      for (int x = 0; x < small->w; x++) ASSERT_EQ(getpixel(small, x, y), getpixel(canvas_, 50 + x, 50 + y));
    }
  }
  destroy_bitmap(small);
}

}  // namespace

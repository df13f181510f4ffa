// Fitting the picture onto a larger screen and presenting it there: whole
// factors, centred, and only what changed copied again.
#include "ui/picture_presenter.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/picture_fit.h"

namespace {

// A wanted factor of 0 asks for the largest that fits in both directions. On 1920 by 1080 the
// width allows 3 but the height only 2, so the picture becomes 1280 by 960 with margins of 320 and
// 60. Odd leftovers round down: 1919 - 1280 = 639 gives an x of 319.
TEST(PictureFit, LargestWholeFactorCentredOnTheScreen) {
  struct Case {
    int screen_w, screen_h, wanted;
    int factor, x, y;
  } cases[] = {
      {640, 480, 0, 1, 0, 0},
      {1600, 1200, 0, 2, 160, 120},
      {1920, 1080, 0, 2, 320, 60},
      {3840, 2160, 0, 4, 640, 120},
      {1919, 1439, 0, 2, 319, 239},
      {1920, 1440, 0, 3, 0, 0},
      {2560, 1920, 0, 4, 0, 0},
      {1600, 1200, 1, 1, 480, 360},
      {1600, 1200, 2, 2, 160, 120},
      // A fixed factor that does not fit is lowered to what does.
      {1600, 1200, 3, 2, 160, 120},
      {640, 480, 4, 1, 0, 0},
      {2560, 1920, 3, 3, 320, 240},
  };
  for (const Case& c : cases) {
    PictureFit fit = fit_picture(c.screen_w, c.screen_h, 640, 480, c.wanted);
    EXPECT_EQ(fit.factor, c.factor) << c.screen_w << "x" << c.screen_h << " wanted " << c.wanted;
    EXPECT_EQ(fit.x, c.x) << c.screen_w << "x" << c.screen_h << " wanted " << c.wanted;
    EXPECT_EQ(fit.y, c.y) << c.screen_w << "x" << c.screen_h << " wanted " << c.wanted;
  }
}

// The border cases lie one pixel apart: nine tenths of 1423 is 1280.7, enough for twice 640, while
// 1422 gives 1279.8 and stays at 1. A desktop too small even for factor 1, such as 320 by 200,
// still gets 1.
TEST(PictureFit, WindowFitsWithinNineTenthsOfTheDesktop) {
  struct Case {
    int desktop_w, desktop_h, factor;
  } cases[] = {
      {1600, 1200, 2}, {1920, 1080, 2}, {1280, 1024, 1}, {3840, 2160, 4}, {2560, 1440, 2},
      {1422, 1067, 1}, {1423, 1067, 2}, {640, 480, 1},   {320, 200, 1},   {7680, 4320, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(window_factor(c.desktop_w, c.desktop_h, 640, 480), c.factor)
        << c.desktop_w << "x" << c.desktop_h;
  }
}

// ---- Presenting ---------------------------------------------------------------

constexpr int kBorder = 0x5a;  // what the target holds before anything is presented

// Packs the colour for the depth of the bitmap under test, which can differ from the current depth
// that plain makecol uses.
int random_colour(int depth) {
  return makecol_depth(depth, std::rand() % 256, std::rand() % 256, std::rand() % 256);
}

// The same pixel may be hit more than once, so `count` is only an upper limit for the pixels
// changed.
void scribble(BITMAP* picture, int count, int depth) {
  for (int i = 0; i < count; ++i)
    putpixel(picture, std::rand() % picture->w, std::rand() % picture->h, random_colour(depth));
}

// Every target pixel is its picture pixel's block, and the rest is untouched.
::testing::AssertionResult shows_enlarged(BITMAP* target, BITMAP* picture, const PictureFit& fit) {
  for (int y = 0; y < target->h; ++y) {
    for (int x = 0; x < target->w; ++x) {
      const int px = (x - fit.x) / fit.factor;
      const int py = (y - fit.y) / fit.factor;
      // The tests against fit.x and fit.y are needed besides the division, because integer
      // division rounds towards zero. One pixel left of the picture at factor 2, -1 / 2 is 0 and
      // would pass for picture column 0.
      const bool inside = x >= fit.x && y >= fit.y && px < picture->w && py < picture->h;
      const int expected = inside ? getpixel(picture, px, py) : kBorder;
      if (getpixel(target, x, y) != expected) {
        return ::testing::AssertionFailure() << "target pixel (" << x << ", " << y << ") is "
                                             << getpixel(target, x, y) << ", not " << expected;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Owns a picture and a target of the same depth, along with the fit between them. The target
// starts out filled with kBorder, but the picture's pixels are undefined until a test clears or
// fills them.
struct Screens {
  BITMAP* picture;
  BITMAP* target;
  PictureFit fit;
  Screens(int depth, int w, int h, int screen_w, int screen_h, int wanted) {
    picture = create_bitmap_ex(depth, w, h);
    target = create_bitmap_ex(depth, screen_w, screen_h);
    clear_to_color(target, kBorder);
    fit = fit_picture(screen_w, screen_h, w, h, wanted);
  }
  ~Screens() {
    destroy_bitmap(picture);
    destroy_bitmap(target);
  }
};

TEST(PicturePresenter, ShowsEachPixelAsABlockAtEveryFactorAndDepth) {
  std::srand(20);
  for (int depth : {8, 15, 16, 24, 32}) {
    for (int factor = 1; factor <= 4; ++factor) {
      SCOPED_TRACE(::testing::Message() << depth << " bits, factor " << factor);
      // The extra 30 and 17 pixels are less than one more picture width or height, so `factor` is
      // also the largest that fits. They leave margins of 15 at the sides, 8 above and 9 below,
      // which must keep kBorder.
      Screens s(depth, 64, 48, 64 * factor + 30, 48 * factor + 17, factor);
      ASSERT_EQ(s.fit.factor, factor);
      for (int y = 0; y < s.picture->h; ++y) {
        for (int x = 0; x < s.picture->w; ++x) putpixel(s.picture, x, y, random_colour(depth));
      }
      PicturePresenter presenter;
      ASSERT_TRUE(presenter.start(s.picture, s.fit));
      presenter.present(s.picture, s.target);
      EXPECT_TRUE(shows_enlarged(s.target, s.picture, s.fit));
      // Changes anywhere, the corners and edges included, are all shown.
      scribble(s.picture, 200, depth);
      // Sets the four corners explicitly, since random positions may miss them and an off-by-one
      // in the search for changes would show there first.
      for (int corner : {0, 1}) {
        putpixel(s.picture, corner * (s.picture->w - 1), 0, random_colour(depth));
        putpixel(s.picture, corner * (s.picture->w - 1), s.picture->h - 1, random_colour(depth));
      }
      // The second call on a started presenter goes through the search for changes, whereas the
      // first copies everything.
      presenter.present(s.picture, s.target);
      EXPECT_TRUE(shows_enlarged(s.target, s.picture, s.fit));
    }
  }
}

TEST(PicturePresenter, TheGamesPictureOnA1600By1200Screen) {
  std::srand(1600);
  Screens s(16, 640, 480, 1600, 1200, 0);
  clear_bitmap(s.picture);
  rectfill(s.picture, 20, 20, 619, 459, makecol(200, 40, 40));
  scribble(s.picture, 5000, 16);
  PicturePresenter presenter;
  ASSERT_TRUE(presenter.start(s.picture, s.fit));
  presenter.present(s.picture, s.target);
  EXPECT_EQ(s.fit.factor, 2);
  EXPECT_TRUE(shows_enlarged(s.target, s.picture, s.fit));
}

TEST(PicturePresenter, CopiesOnlyWhatChanged) {
  // 1280 by 960 is exactly twice the picture, so the margins are 0 and picture pixel (x, y) covers
  // the target from (2x, 2y) to (2x + 1, 2y + 1).
  Screens s(16, 640, 480, 1280, 960, 2);
  clear_bitmap(s.picture);
  PicturePresenter presenter;
  ASSERT_TRUE(presenter.start(s.picture, s.fit));
  presenter.present(s.picture, s.target);

  // A mark on the target stands for a copy: the presenter must leave it where
  // the picture did not change.
  const int mark = makecol(0, 0, 255);
  clear_to_color(s.target, mark);
  presenter.present(s.picture, s.target);
  EXPECT_EQ(getpixel(s.target, 0, 0), mark);
  EXPECT_EQ(getpixel(s.target, 1279, 959), mark);

  // Two changes far apart: their blocks are copied, the rows and columns
  // between them are not.
  putpixel(s.picture, 10, 10, makecol(255, 255, 0));
  putpixel(s.picture, 600, 400, makecol(0, 255, 0));
  presenter.present(s.picture, s.target);
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      EXPECT_EQ(getpixel(s.target, 20 + dx, 20 + dy), makecol(255, 255, 0));
      EXPECT_EQ(getpixel(s.target, 1200 + dx, 800 + dy), makecol(0, 255, 0));
    }
  }
  // The block for (10, 10) ends at 21, so 22 is the first column and the first row that must not
  // have been copied.
  EXPECT_EQ(getpixel(s.target, 22, 20), mark);
  EXPECT_EQ(getpixel(s.target, 20, 22), mark);
  EXPECT_EQ(getpixel(s.target, 640, 400), mark);
  EXPECT_EQ(getpixel(s.target, 1198, 800), mark);

  // Rows changed together go out as one band over their changed columns.
  hline(s.picture, 100, 200, 110, makecol(255, 0, 0));
  putpixel(s.picture, 300, 201, makecol(255, 0, 0));
  presenter.present(s.picture, s.target);
  // The changes lie in rows 200 and 201 and reach from column 100 to 300, so the band covers x 200
  // to 601 and y 400 to 403 on the target. Picture pixel (200, 201) did not change, but it lies
  // within the band and replaces the mark with black.
  EXPECT_EQ(getpixel(s.target, 200, 400), makecol(255, 0, 0));
  EXPECT_EQ(getpixel(s.target, 600, 403), makecol(255, 0, 0));
  EXPECT_EQ(getpixel(s.target, 400, 403), 0) << "inside the band, copied";
  EXPECT_EQ(getpixel(s.target, 198, 400), mark) << "left of the band";
  EXPECT_EQ(getpixel(s.target, 602, 400), mark) << "right of the band";
  EXPECT_EQ(getpixel(s.target, 200, 404), mark) << "below the band";
}

TEST(PicturePresenter, AStartedPresenterCopiesTheWholePictureOnce) {
  Screens s(16, 640, 480, 640, 480, 0);
  clear_bitmap(s.picture);
  PicturePresenter presenter;
  // Not started yet: the call must return without drawing, so the border value stays.
  presenter.present(s.picture, s.target);
  EXPECT_EQ(getpixel(s.target, 5, 5), kBorder) << "presents nothing before start";
  ASSERT_TRUE(presenter.start(s.picture, s.fit));
  presenter.present(s.picture, s.target);
  // The picture is black throughout, so a presenter that merely compared it with an empty copy
  // would find no change and leave the border value on the target.
  EXPECT_TRUE(shows_enlarged(s.target, s.picture, s.fit)) << "a black picture is still copied the first time";
  presenter.stop();
  // Changes a pixel so that a presenter still at work would have something to copy; the target
  // must keep the black from before.
  putpixel(s.picture, 5, 5, makecol(255, 255, 255));
  presenter.present(s.picture, s.target);
  EXPECT_EQ(getpixel(s.target, 5, 5), 0) << "presents nothing after stop";
}

}  // namespace

// Fitting the picture onto a larger screen and presenting it there: whole
// factors, centred, and only what changed copied again.
#include "platform/picture_presenter.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/depth_convert.h"
#include "platform/picture_fit.h"

namespace {

TEST(PictureFit, WholeFactorOfTwoOrMoreElseTheFilteredFitCentred) {
  struct Case {
    int screen_w, screen_h, wanted;
    int factor;  // 0: filtered
    int x, y, width, height;
  } cases[] = {
      {640, 480, 0, 1, 0, 0, 640, 480},  // the filtered fit of the picture's own size is factor 1
      {1600, 1200, 0, 2, 160, 120, 1280, 960},
      {1920, 1080, 0, 2, 320, 60, 1280, 960},
      {3840, 2160, 0, 4, 640, 120, 2560, 1920},
      {1919, 1439, 0, 2, 319, 239, 1280, 960},
      {1920, 1440, 0, 3, 0, 0, 1920, 1440},
      {2560, 1920, 0, 4, 0, 0, 2560, 1920},
      {1280, 1024, 0, 2, 0, 32, 1280, 960},
      // Below factor 2 the largest 4:3 size that fits, filtered.
      {1366, 768, 0, 0, 171, 0, 1024, 768},
      {1024, 768, 0, 0, 0, 0, 1024, 768},
      {800, 600, 0, 0, 0, 0, 800, 600},
      {1279, 959, 0, 0, 0, 0, 1278, 959},
      // Smaller than the picture: shrunk whole, whatever was asked for.
      {320, 240, 0, 0, 0, 0, 320, 240},
      {320, 240, 1, 0, 0, 0, 320, 240},
      {639, 480, 2, 0, 0, 0, 639, 479},
      {1024, 200, 0, 0, 379, 0, 266, 200},
      // A fixed factor is kept where it fits, and lowered to what does.
      {1366, 768, 1, 1, 363, 144, 640, 480},
      {1600, 1200, 1, 1, 480, 360, 640, 480},
      {1600, 1200, 2, 2, 160, 120, 1280, 960},
      {1600, 1200, 3, 2, 160, 120, 1280, 960},
      {640, 480, 4, 1, 0, 0, 640, 480},
      {2560, 1920, 3, 3, 320, 240, 1920, 1440},
      // "fit" anywhere; where it comes out whole it is that factor.
      {1600, 1200, kScaleFit, 0, 0, 0, 1600, 1200},
      {1920, 1080, kScaleFit, 0, 240, 0, 1440, 1080},
      {1280, 960, kScaleFit, 2, 0, 0, 1280, 960},
      {1366, 768, kScaleFit, 0, 171, 0, 1024, 768},
  };
  for (const Case& c : cases) {
    PictureFit fit = fit_picture(c.screen_w, c.screen_h, 640, 480, c.wanted);
    SCOPED_TRACE(::testing::Message() << c.screen_w << "x" << c.screen_h << " wanted " << c.wanted);
    EXPECT_EQ(fit.filtered, c.factor == 0);
    EXPECT_EQ(fit.factor, c.factor);
    EXPECT_EQ(fit.x, c.x);
    EXPECT_EQ(fit.y, c.y);
    EXPECT_EQ(fit.width, c.width);
    EXPECT_EQ(fit.height, c.height);
  }
}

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

TEST(PictureFit, TheWindowsSizeIsCappedAtWhatFitsTheDesktop) {
  struct Case {
    int desktop_w, desktop_h, wanted;
    int width, height;
  } cases[] = {
      {1600, 1200, 0, 1280, 960},
      {1600, 1200, 2, 1280, 960},
      {1600, 1200, 4, 1280, 960},
      {1366, 768, 0, 640, 480},
      {1366, 768, 2, 640, 480},
      {1366, 768, 1, 640, 480},
      {1366, 768, kScaleFit, 921, 691},
      {3840, 2160, 3, 1920, 1440},
      {640, 480, 0, 640, 480},
      {1600, 1200, kScaleFit, 1440, 1080},
      // A desktop smaller than the picture gets the filtered fit in any case.
      {320, 240, 0, 288, 216},
      {320, 240, 2, 288, 216},
  };
  for (const Case& c : cases) {
    int width = 0;
    int height = 0;
    window_size(c.desktop_w, c.desktop_h, 640, 480, c.wanted, &width, &height);
    EXPECT_EQ(width, c.width) << c.desktop_w << "x" << c.desktop_h << " wanted " << c.wanted;
    EXPECT_EQ(height, c.height) << c.desktop_w << "x" << c.desktop_h << " wanted " << c.wanted;
  }
}

// ---- Presenting ---------------------------------------------------------------

constexpr int kBorder = 0x5a;  // what the target holds before anything is presented

int random_colour(int depth) {
  return makecol_depth(depth, std::rand() % 256, std::rand() % 256, std::rand() % 256);
}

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
      for (int corner : {0, 1}) {
        putpixel(s.picture, corner * (s.picture->w - 1), 0, random_colour(depth));
        putpixel(s.picture, corner * (s.picture->w - 1), s.picture->h - 1, random_colour(depth));
      }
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
  EXPECT_EQ(getpixel(s.target, 22, 20), mark);
  EXPECT_EQ(getpixel(s.target, 20, 22), mark);
  EXPECT_EQ(getpixel(s.target, 640, 400), mark);
  EXPECT_EQ(getpixel(s.target, 1198, 800), mark);

  // Rows changed together go out as one band over their changed columns.
  hline(s.picture, 100, 200, 110, makecol(255, 0, 0));
  putpixel(s.picture, 300, 201, makecol(255, 0, 0));
  presenter.present(s.picture, s.target);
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
  presenter.present(s.picture, s.target);
  EXPECT_EQ(getpixel(s.target, 5, 5), kBorder) << "presents nothing before start";
  ASSERT_TRUE(presenter.start(s.picture, s.fit));
  presenter.present(s.picture, s.target);
  EXPECT_TRUE(shows_enlarged(s.target, s.picture, s.fit)) << "a black picture is still copied the first time";
  presenter.stop();
  putpixel(s.picture, 5, 5, makecol(255, 255, 255));
  presenter.present(s.picture, s.target);
  EXPECT_EQ(getpixel(s.target, 5, 5), 0) << "presents nothing after stop";
}

// ---- The filtered fit ------------------------------------------------------

int channel(int rgb, int shift) { return (rgb >> shift) & 0xff; }

int rgb_of(BITMAP* bitmap, int x, int y) {
  const int depth = bitmap_color_depth(bitmap);
  const int pixel = getpixel(bitmap, x, y);
  return static_cast<int>(pixel_to_rgb(depth, static_cast<std::uint32_t>(pixel)));
}

// The picture as a filtered fit shows it, on a target a little taller than
// the fit, so that a border lies above and below it.
struct Filtered : Screens {
  PicturePresenter presenter;
  Filtered(int w, int h, int screen_w, int screen_h, int wanted = kScaleFit)
      : Screens(32, w, h, screen_w, screen_h, wanted) {
    clear_bitmap(picture);
  }
};

TEST(FilteredFit, AFlatPictureStaysFlatToItsEdges) {
  // Linear filtering must not blend the border with what lies outside.
  for (int size : {48, 72, 90, 200}) {
    Filtered f(64, 48, size * 4 / 3, size + 10);
    ASSERT_TRUE(f.fit.filtered || size == 48);
    clear_to_color(f.picture, makecol32(200, 120, 40));
    ASSERT_TRUE(f.presenter.start(f.picture, f.fit));
    f.presenter.present(f.picture, f.target);
    for (int y = 0; y < f.fit.height; ++y) {
      for (int x = 0; x < f.fit.width; ++x)
        ASSERT_EQ(getpixel(f.target, f.fit.x + x, f.fit.y + y), makecol32(200, 120, 40)) << x << ", " << y;
    }
    EXPECT_EQ(getpixel(f.target, f.fit.x, f.fit.y - 1), kBorder);
    EXPECT_EQ(getpixel(f.target, f.fit.x, f.fit.y + f.fit.height), kBorder);
  }
}

// The levels of red along the middle row of the shown picture.
std::vector<int> middle_row(const Filtered& f) {
  std::vector<int> levels;
  for (int x = 0; x < f.fit.width; ++x)
    levels.push_back(getr32(getpixel(f.target, f.fit.x + x, f.fit.y + f.fit.height / 2)));
  return levels;
}

TEST(FilteredFit, EdgesAreSharp) {
  // Stripes four columns wide: each edge is blended over at most one screen column.
  for (int width : {104, 80, 88, 1024}) {
    SCOPED_TRACE(::testing::Message() << "shown " << width << " wide");
    const int picture_w = width == 1024 ? 640 : 64;
    Filtered f(picture_w, picture_w * 3 / 4, width, width * 3 / 4);
    for (int x = 0; x < picture_w; x += 8)
      rectfill(f.picture, x, 0, x + 3, f.picture->h - 1, makecol32(255, 0, 0));
    ASSERT_TRUE(f.presenter.start(f.picture, f.fit));
    f.presenter.present(f.picture, f.target);
    int blended_run = 0;
    const std::vector<int> levels = middle_row(f);
    for (std::size_t x = 0; x < levels.size(); ++x) {
      blended_run = levels[x] > 0 && levels[x] < 255 ? blended_run + 1 : 0;
      ASSERT_LE(blended_run, 1) << "column " << x;
    }
  }
}

TEST(FilteredFit, PixelsAreEvenlySized) {
  // Columns alternately red and black, shown at 1.625, 1.25 and 0.5 times:
  // wherever the picture's columns end on the screen, the screen has shown as
  // much red as they hold, within a fifth of a pixel (nearest pixels would
  // give some columns one screen column and others two).
  for (int width : {104, 80, 32}) {
    SCOPED_TRACE(::testing::Message() << "shown " << width << " wide");
    Filtered f(64, 48, width, width * 3 / 4);
    for (int x = 0; x < 64; x += 2) vline(f.picture, x, 0, 47, makecol32(255, 0, 0));
    ASSERT_TRUE(f.presenter.start(f.picture, f.fit));
    f.presenter.present(f.picture, f.target);
    const double share = static_cast<double>(f.fit.width) / 64;
    const std::vector<int> levels = middle_row(f);
    double red = 0;
    for (std::size_t x = 0; x < levels.size(); ++x) {
      red += levels[x] / 255.0;
      const double columns = (x + 1) / share;
      if (columns - static_cast<int>(columns) < 1e-9) {
        EXPECT_NEAR(red, (static_cast<int>(columns) + 1) / 2 * share, 0.2) << "column " << x;
      }
    }
    EXPECT_NEAR(red, 32 * share, 0.2);
  }
}

TEST(FilteredFit, OnlyTheChangedPartAndItsFiltersReachIsShownAgain) {
  std::srand(1366);
  Filtered f(640, 480, 1366, 768);
  scribble(f.picture, 20000, 32);
  ASSERT_TRUE(f.presenter.start(f.picture, f.fit));
  f.presenter.present(f.picture, f.target);
  // Changes at the corners, edges and inside, single pixels and a band.
  const int mark = makecol32(1, 2, 3);
  rectfill(f.target, 0, 0, 1365, 767, mark);
  putpixel(f.picture, 0, 0, makecol32(255, 255, 0));
  putpixel(f.picture, 639, 479, makecol32(0, 255, 0));
  putpixel(f.picture, 300, 200, makecol32(0, 0, 255));
  rectfill(f.picture, 100, 400, 139, 409, makecol32(255, 0, 0));
  f.presenter.present(f.picture, f.target);
  // What a whole new presenting shows.
  Filtered fresh(640, 480, 1366, 768);
  blit(f.picture, fresh.picture, 0, 0, 0, 0, 640, 480);
  ASSERT_TRUE(fresh.presenter.start(fresh.picture, fresh.fit));
  fresh.presenter.present(fresh.picture, fresh.target);
  // Every screen pixel that the changes reach was shown again, and the same.
  const PictureFit& fit = f.fit;
  const double share = fit.width / 640.0;
  struct Change {
    int left, top, right, bottom;
  } changes[] = {{0, 0, 1, 1}, {639, 479, 640, 480}, {300, 200, 301, 201}, {100, 400, 140, 410}};
  for (const Change& c : changes) {
    for (int y = static_cast<int>((c.top - 1) * share); y < (c.bottom + 1) * share; ++y) {
      for (int x = static_cast<int>((c.left - 1) * share); x < (c.right + 1) * share; ++x) {
        if (x < 0 || y < 0 || x >= fit.width || y >= fit.height) continue;
        ASSERT_EQ(getpixel(f.target, fit.x + x, fit.y + y), getpixel(fresh.target, fit.x + x, fit.y + y))
            << "screen pixel " << x << ", " << y << " of the picture";
      }
    }
  }
  // Far from them nothing was copied.
  EXPECT_EQ(getpixel(f.target, fit.x + 500, fit.y + 100), mark);
  EXPECT_EQ(getpixel(f.target, fit.x + 100, fit.y + 600), mark);
  EXPECT_EQ(getpixel(f.target, fit.x + 1000, fit.y + 300), mark);
}

// ---- Other depths -------------------------------------------------------

// How far a channel may be off on a screen of `depth` bits: half a step of
// its levels, and the 6-bit palette's rounding on 8 bits.
int rounding(int depth) {
  switch (depth) {
    case 8:
      return 255 / (kCubeLevels - 1) / 2 + 5;
    case 15:
      return 8;
    case 16:
      return 8;
    default:
      return 0;
  }
}

// The rgb an 8-bit screen shows for a pixel, through the colour cube palette.
int shown_rgb(BITMAP* target, int x, int y, const RGB* palette) {
  if (bitmap_color_depth(target) != 8) return rgb_of(target, x, y);
  const RGB& entry = palette[getpixel(target, x, y)];
  return (entry.r * 255 / 63) << 16 | (entry.g * 255 / 63) << 8 | (entry.b * 255 / 63);
}

::testing::AssertionResult near_rgb(int shown, int wanted, int tolerance) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(channel(shown, shift) - channel(wanted, shift)) > tolerance) {
      return ::testing::AssertionFailure() << "shows (" << channel(shown, 16) << ", " << channel(shown, 8)
                                           << ", " << channel(shown, 0) << ") for (" << channel(wanted, 16)
                                           << ", " << channel(wanted, 8) << ", " << channel(wanted, 0) << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(OtherDepths, TheGamesPictureLooksTheSameOnEveryScreenDepth) {
  PALETTE cube;
  colour_cube_palette(cube);
  // The game's own colours among random ones: red and amber text, the walls' brown.
  const int game_colours[][3] = {{255, 0, 0}, {255, 191, 0}, {160, 82, 45}, {255, 255, 255}, {0, 128, 255}};
  for (int depth : {8, 15, 16, 24, 32}) {
    for (int wanted : {1, 2, kScaleFit}) {
      SCOPED_TRACE(::testing::Message() << depth << " bits, wanted " << wanted);
      std::srand(depth);
      BITMAP* picture = create_bitmap_ex(16, 64, 48);
      BITMAP* target = create_bitmap_ex(depth, 200, 150);
      for (int y = 0; y < 48; y += 4) {
        for (int x = 0; x < 64; x += 4) {
          const int* c = game_colours[(x + y) / 4 % 5];
          const int colour = (x / 4) % 3 == 0 ? makecol16(c[0], c[1], c[2]) : random_colour(16);
          rectfill(picture, x, y, x + 3, y + 3, colour);
        }
      }
      const PictureFit fit = fit_picture(200, 150, 64, 48, wanted);
      PicturePresenter presenter;
      ASSERT_TRUE(presenter.start(picture, fit, depth));
      presenter.present(picture, target);
      // The middle of every 4x4 block is the block's colour, within the depth's rounding.
      const double share = static_cast<double>(fit.width) / 64;
      for (int y = 2; y < 48; y += 4) {
        for (int x = 2; x < 64; x += 4) {
          const int wanted_rgb = rgb_of(picture, x, y);
          const int shown = shown_rgb(target, fit.x + static_cast<int>(x * share),
                                      fit.y + static_cast<int>(y * share), cube);
          ASSERT_TRUE(near_rgb(shown, wanted_rgb, rounding(depth))) << "picture pixel " << x << ", " << y;
        }
      }
      destroy_bitmap(picture);
      destroy_bitmap(target);
    }
  }
}

TEST(OtherDepths, TheColourCubeHoldsTheNearestColour) {
  PALETTE cube;
  colour_cube_palette(cube);
  EXPECT_EQ(rgb_to_pixel(8, 0xff0000), 180u);
  EXPECT_EQ(cube[180].r, 63);
  EXPECT_EQ(cube[180].g, 0);
  EXPECT_EQ(cube[215].b, 63);
  EXPECT_EQ(rgb_to_pixel(8, 0), 0u);
  EXPECT_EQ(rgb_to_pixel(8, 0xffbf00), 5u * 36 + 4u * 6);  // amber: 191 is nearest to 204
  EXPECT_EQ(cube[255].r + cube[255].g + cube[255].b, 0) << "past the cube, black";
}

}  // namespace

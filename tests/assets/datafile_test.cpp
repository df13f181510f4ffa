// The assembled data file holds what the game loads from it, and the assembler's
// broken variants keep the positional entries in place.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "build_settings.h"
#include "tests/support/shell_quote.h"
#include "tests/support/temp_dir.h"

namespace {

// Positions counted from 0: the first four entries are the right-facing frames 1 to 4, so the wall
// comes at 4, the tune at 5 and the font at 6.
constexpr int kWallEntry = 4;
constexpr int kThemeEntry = 5;
constexpr int kFontEntry = 6;
// The order fixes the heading numbers used throughout: 0 is right, 1 left, 2 up, 3 down.
const char* const kHeadings[] = {"Right", "Left", "Up", "Down"};

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Takes the length from the entry, so zero bytes inside the data do not end the string early.
std::string entry_bytes(const DATAFILE& entry) {
  return std::string(static_cast<const char*>(entry.dat), entry.size);
}

// Frames count from 1 and are padded to three digits: heading 0 and frame 1 give "BramRight001".
std::string snake_name(int heading, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "Bram%s%03d", kHeadings[heading], frame);
  return name;
}

int opaque_pixels(BITMAP* bmp) {
  int count = 0;
  for (int y = 0; y < bmp->h; ++y) {
    for (int x = 0; x < bmp->w; ++x) count += getpixel(bmp, x, y) != bitmap_mask_color(bmp);
  }
  return count;
}

// Runs the assembler into Data/bram.dat of the current (temporary) folder.
void assemble(const std::string& options) {
  std::string command = shell_quoted(BRAMWICK_MAKE_DATAFILE) + " " + kDataPassword + " Data/bram.dat " +
                        shell_quoted(BRAMWICK_ASSET_DIR) + " " + options;
  // A fatal assertion returns only from this helper, so callers still check that the file loads.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Sets the password around each test and frees the data file last loaded, even when a fatal
// assertion ends the test early. The password is global to Allegro, so it is cleared afterwards to
// keep it from reaching other tests.
class DataFile : public ::testing::Test {
 protected:
  void SetUp() override { packfile_password(kDataPassword); }
  void TearDown() override {
    if (data_) unload_datafile(data_);
    packfile_password(nullptr);
  }
  // Only the latest file is remembered. A test that loads a second one must first unload the
  // earlier one and reset data_.
  DATAFILE* load(const std::string& path) {
    data_ = load_datafile(path.c_str());
    return data_;
  }
  // A picture read the way the game reads it: load_tga through the "file#Name" path form.
  static BITMAP* picture(const std::string& file, const std::string& name) {
    // The caller owns the bitmap and must destroy it; a picture that cannot be read gives null.
    return load_tga((file + "#" + name).c_str(), nullptr);
  }
  void expect_positional_entries(const DATAFILE* data) {
    ASSERT_EQ(data[kWallEntry].type, DAT_BITMAP);
    BITMAP* wall = static_cast<BITMAP*>(data[kWallEntry].dat);
    EXPECT_EQ(wall->w, 20);
    EXPECT_EQ(wall->h, 20);
    EXPECT_EQ(data[kThemeEntry].type, DAT_DATA);
    EXPECT_EQ(entry_bytes(data[kThemeEntry]), file_bytes(BRAMWICK_ASSET_DIR "/theme.mp3"));
    // Only the kind is checked here, because one test replaces the font's bytes and still expects
    // this layout.
    EXPECT_EQ(data[kFontEntry].type, DAT_DATA);
  }
  DATAFILE* data_ = nullptr;
};

TEST_F(DataFile, PositionalEntriesHoldWallTuneAndFont) {
  DATAFILE* data = load(BRAMWICK_DATA_FILE);
  ASSERT_NE(data, nullptr);
  expect_positional_entries(data);
  EXPECT_EQ(entry_bytes(data[kFontEntry]), file_bytes(BRAMWICK_ASSET_DIR "/Vera.ttf"));
  for (int i = 0; i < kWallEntry; ++i) {
    EXPECT_STREQ(get_datafile_property(&data[i], DAT_NAME), snake_name(0, i + 1).c_str());
  }
  // dat appends a "GrabberInfo" object unless stripped; the assembler strips it.
  for (int i = 0; data[i].type != DAT_END; ++i) {
    EXPECT_NE(data[i].type, DAT_ID('i', 'n', 'f', 'o')) << "entry " << i;
  }
}

TEST_F(DataFile, WithoutThePasswordNothingLoads) {
  // Overrides the password from SetUp; TearDown clears it again.
  packfile_password("wrong00");
  EXPECT_EQ(load(BRAMWICK_DATA_FILE), nullptr);
  EXPECT_EQ(picture(BRAMWICK_DATA_FILE, "Butelka"), nullptr);
}

TEST_F(DataFile, EveryNamedPictureLoadsAtItsSizeWithTransparentParts) {
  struct Case {
    std::string name;
    int w, h;
  };
  std::vector<Case> cases = {{"Butelka", 20, 20}, {"Lavka", 40, 20}, {"Drzefo", 40, 40}};
  for (int heading = 0; heading < 4; ++heading) {
    for (int frame = 1; frame <= 5; ++frame) cases.push_back({snake_name(heading, frame), 20, 20});
  }
  for (const Case& c : cases) {
    BITMAP* bmp = picture(BRAMWICK_DATA_FILE, c.name);
    ASSERT_NE(bmp, nullptr) << c.name;
    EXPECT_EQ(bmp->w, c.w) << c.name;
    EXPECT_EQ(bmp->h, c.h) << c.name;
    // The corner must be transparent and more than a quarter of the area opaque, so neither a
    // blank nor a fully filled picture passes. For 20 x 20 that means over 100 of 400 pixels.
    EXPECT_EQ(getpixel(bmp, 0, 0), bitmap_mask_color(bmp)) << c.name;
    EXPECT_GT(opaque_pixels(bmp), c.w * c.h / 4) << c.name;
    destroy_bitmap(bmp);
  }
}

TEST_F(DataFile, LogoFitsTheCreditsScreen) {
  BITMAP* logo = picture(BRAMWICK_DATA_FILE, "Logo");
  ASSERT_NE(logo, nullptr);
  EXPECT_GE(logo->w, 200);
  EXPECT_LE(logo->w, 640);
  EXPECT_LE(logo->h, 200);
  destroy_bitmap(logo);
}

// The pause icon turns exactly the green-dominant pixels blue, so the whole
// snake must be green-dominant, and green must stay low enough for green + 5.
TEST_F(DataFile, SnakeIsGreenEverywhere) {
  for (int heading = 0; heading < 4; ++heading) {
    for (int frame = 1; frame <= 5; ++frame) {
      BITMAP* bmp = picture(BRAMWICK_DATA_FILE, snake_name(heading, frame));
      ASSERT_NE(bmp, nullptr);
      for (int y = 0; y < bmp->h; ++y) {
        for (int x = 0; x < bmp->w; ++x) {
          int c = getpixel(bmp, x, y);
          // The mask colour is not green-dominant, so transparent pixels would fail the check
          // below.
          if (c == bitmap_mask_color(bmp)) continue;
          // The limit of 250 leaves room for the added 5 within a colour channel's maximum of 255.
          EXPECT_TRUE(getg(c) > getr(c) && getg(c) > getb(c) && getg(c) <= 250)
              << snake_name(heading, frame) << " at " << x << "," << y;
        }
      }
      destroy_bitmap(bmp);
    }
  }
}

// Walks every pixel of a and compares it with the pixel of b that the two maps pick, so the maps
// must stay inside b. Both receive x and y, which lets a quarter turn swap the axes.
bool same_pixels(BITMAP* a, BITMAP* b, int (*map_x)(int, int), int (*map_y)(int, int)) {
  for (int y = 0; y < a->h; ++y) {
    for (int x = 0; x < a->w; ++x) {
      if (getpixel(a, x, y) != getpixel(b, map_x(x, y), map_y(x, y))) return false;
    }
  }
  return true;
}

// Every heading shows the same segment turned, and consecutive frames differ.
TEST_F(DataFile, SnakeFramesAnimateAndFaceTheirHeading) {
  // The pictures are 20 pixels wide and high, so 19 - x mirrors column 0 onto column 19.
  auto flip_x = [](int x, int) { return 19 - x; };
  auto keep_y = [](int, int y) { return y; };
  // For a quarter turn, pixel (10, 0) of the up picture is looked up at (19, 10) of the right one:
  // the right edge becomes the top. The down map sends (10, 19) to that same pixel, so there it
  // becomes the bottom.
  auto up_x = [](int, int y) { return 19 - y; };
  auto down_x = [](int, int y) { return y; };
  auto swap_y = [](int x, int) { return x; };
  auto keep_x = [](int x, int) { return x; };
  BITMAP* previous = nullptr;
  for (int frame = 1; frame <= 5; ++frame) {
    BITMAP* right = picture(BRAMWICK_DATA_FILE, snake_name(0, frame));
    BITMAP* left = picture(BRAMWICK_DATA_FILE, snake_name(1, frame));
    BITMAP* up = picture(BRAMWICK_DATA_FILE, snake_name(2, frame));
    BITMAP* down = picture(BRAMWICK_DATA_FILE, snake_name(3, frame));
    ASSERT_TRUE(right && left && up && down);
    EXPECT_TRUE(same_pixels(left, right, flip_x, keep_y)) << frame;
    EXPECT_TRUE(same_pixels(up, right, up_x, swap_y)) << frame;
    EXPECT_TRUE(same_pixels(down, right, down_x, swap_y)) << frame;
    // A picture symmetrical from left to right would pass the mirror check without showing a
    // direction, so the unmirrored comparison must fail.
    EXPECT_FALSE(same_pixels(left, right, keep_x, keep_y)) << "left equals right, frame " << frame;
    if (previous) {
      EXPECT_FALSE(same_pixels(right, previous, keep_x, keep_y)) << "no change into frame " << frame;
      destroy_bitmap(previous);
    }
    // The right-facing picture is kept for the next round's comparison and destroyed there; the
    // last one is destroyed after the loop.
    previous = right;
    destroy_bitmap(left);
    destroy_bitmap(up);
    destroy_bitmap(down);
  }
  destroy_bitmap(previous);
}

// Broken variants built for start-up tests: positions 4 to 6 stay where they are.
TEST_F(DataFile, OmittedPicturesLeaveEntriesInPlace) {
  // BramRight002 stands at position 1, ahead of the wall, so closing the gap it leaves would shift
  // the wall from 4 to 3.
  for (const char* omitted : {"BramRight002", "BramLeft003", "Logo"}) {
    TempWorkDir dir;
    assemble(std::string("--omit ") + omitted);
    DATAFILE* data = load("Data/bram.dat");
    ASSERT_NE(data, nullptr) << omitted;
    expect_positional_entries(data);
    EXPECT_EQ(picture("Data/bram.dat", omitted), nullptr) << omitted;
    // A neighbouring picture must still load, which shows that the null above comes from the
    // omission and not from an unreadable file.
    BITMAP* other = picture("Data/bram.dat", "BramRight003");
    EXPECT_NE(other, nullptr) << omitted;
    if (other) destroy_bitmap(other);
    // Each round loads its own file, so this one is released here, and the pointer is cleared to
    // keep TearDown from freeing it twice.
    unload_datafile(data);
    data_ = nullptr;
  }
}

TEST_F(DataFile, ReplacedEntryHoldsTheGivenBytes) {
  TempWorkDir dir;
  // The temporary stream is destroyed at the end of this statement, so the text is written out and
  // closed before the assembler runs.
  std::ofstream("not-a-font.txt") << "plain text, no TrueType here\n";
  // The 6 is the font's position, the same as kFontEntry.
  assemble("--replace-entry 6 not-a-font.txt");
  DATAFILE* data = load("Data/bram.dat");
  ASSERT_NE(data, nullptr);
  expect_positional_entries(data);
  EXPECT_EQ(entry_bytes(data[kFontEntry]), "plain text, no TrueType here\n");
}

}  // namespace

// Resource loading fills every board sprite at its cell size with masked
// parts turned to colour 0, shares one text font, and stops at the first
// missing picture or a font entry that is no font.
#include "app/resources.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/sound_bank.h"
#include "build_settings.h"
#include "diag/codes.h"
#include "diag/debug_log.h"
#include "game/board.h"
#include "scores/highscore_table.h"
#include "tests/support/shell_quote.h"
#include "tests/support/temp_dir.h"
#include "ttf/ttf.h"
#include "ui/credits.h"
#include "ui/menu.h"

namespace {

const char* const kHeadingNames[] = {"Right", "Left", "Up", "Down"};

std::string snake_name(int heading, int frame) {
  return std::string("Bram") + kHeadingNames[heading] + "00" + std::to_string(frame);
}

struct SpriteSource {
  int slot;
  std::string name;
  int width, height;
};

std::vector<SpriteSource> every_sprite() {
  std::vector<SpriteSource> sprites;
  for (int heading = RIGHT; heading <= DOWN; ++heading) {
    for (int frame = 1; frame <= kSnakeFrames; ++frame) {
      sprites.push_back(
          {heading * kSnakeFrames + frame - 1, snake_name(heading, frame), kCellSize, kCellSize});
    }
  }
  sprites.push_back({kBottleSprite, "Butelka", kCellSize, kCellSize});
  sprites.push_back({kWallSprite, "Wall", kCellSize, kCellSize});
  sprites.push_back({kBenchSprite, "Lavka", 2 * kCellSize, kCellSize});
  sprites.push_back({kTreeSprite, "Drzefo", 2 * kCellSize, 2 * kCellSize});
  return sprites;
}

// A picture of the data file read apart from the game: the wall is a bitmap
// object, the others are TGA bytes read through the path form.
BITMAP* source_picture(const std::string& name) {
  if (name == "Wall") {
    DATAFILE* object = load_datafile_object("Data/bram.dat", "Wall");
    if (!object) return nullptr;
    BITMAP* wall = static_cast<BITMAP*>(object->dat);
    BITMAP* copy = create_bitmap(wall->w, wall->h);
    blit(wall, copy, 0, 0, 0, 0, wall->w, wall->h);
    unload_datafile_object(object);
    return copy;
  }
  return load_tga(("Data/bram.dat#" + name).c_str(), nullptr);
}

// A fresh folder with the log on and the bank off (the tune is not decoded and
// nothing is stored). Whatever a test loaded is released again, so that the
// sanitizer build sees no leak from loading several data files.
class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ttf_init();  // start-up starts the font engine before loading
    sound_bank.set_enabled(0);
    debug_log.set_enabled(1);
  }
  void TearDown() override {
    release_resources();
    debug_log.set_enabled(0);
    packfile_password(nullptr);  // loading leaves it installed, as the game wants
  }
  static void copy_game_data() {
    std::ifstream in(BRAMWICK_DATA_FILE, std::ios::binary);
    std::ofstream("Data/bram.dat", std::ios::binary) << in.rdbuf();
  }
  static void build_variant(const std::string& options) {
    std::string command = shell_quoted(BRAMWICK_MAKE_DATAFILE) + " " + kDataPassword + " Data/bram.dat " +
                          shell_quoted(BRAMWICK_ASSET_DIR) + " " + options + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::string log() const { return dir.read("Data/Debug.txt"); }

  TempWorkDir dir;
};

TEST_F(ResourcesTest, EverySpriteHasItsCellSizeAndMaskedPixelsBecomeColourZero) {
  copy_game_data();
  ASSERT_EQ(load_resources(), 0) << log();
  packfile_password(kDataPassword);
  int masked_pixels = 0;
  for (const SpriteSource& source : every_sprite()) {
    SCOPED_TRACE(source.name);
    BITMAP* sprite = game_board.sprites[source.slot];
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->w, source.width);
    EXPECT_EQ(sprite->h, source.height);
    EXPECT_EQ(bitmap_color_depth(sprite), 16);
    BITMAP* picture = source_picture(source.name);
    ASSERT_NE(picture, nullptr);
    // Every source picture has the sprite's size, so the copy is pixel for pixel.
    ASSERT_EQ(picture->w, sprite->w);
    ASSERT_EQ(picture->h, sprite->h);
    for (int y = 0; y < sprite->h; ++y) {
      for (int x = 0; x < sprite->w; ++x) {
        int colour = getpixel(picture, x, y);
        bool masked = colour == bitmap_mask_color(picture);
        masked_pixels += masked;
        ASSERT_EQ(getpixel(sprite, x, y), masked ? 0 : colour) << "at " << x << "," << y;
      }
    }
    destroy_bitmap(picture);
  }
  EXPECT_GT(masked_pixels, 0) << "the artwork has no transparent parts to check";
}

TEST_F(ResourcesTest, OneTextFontIsSharedAndTheBigFontIsSeparate) {
  copy_game_data();
  ASSERT_EQ(load_resources(), 0) << log();
  TrueTypeFont* text_font = main_menu.text_font;
  ASSERT_NE(text_font, nullptr);
  EXPECT_EQ(options_menu.text_font, text_font);
  EXPECT_EQ(highscore_table.text_font, text_font);
  EXPECT_EQ(ttf_get_font_width(text_font), 20);
  EXPECT_EQ(ttf_get_font_height(text_font), 20);
  ASSERT_NE(game_board.big_font, nullptr);
  EXPECT_NE(game_board.big_font, text_font);
  EXPECT_EQ(ttf_get_font_width(game_board.big_font), 80);
  EXPECT_EQ(ttf_get_font_height(game_board.big_font), 80);
}

TEST_F(ResourcesTest, LogoIsKeptAtItsOwnSizeAndTheLoadingScreenIsCleared) {
  copy_game_data();
  rectfill(screen, 0, 0, 639, 479, makecol(255, 205, 4));
  ASSERT_EQ(load_resources(), 0) << log();
  ASSERT_NE(credits_logo, nullptr);
  packfile_password(kDataPassword);
  BITMAP* logo = source_picture("Logo");
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(credits_logo->w, logo->w);
  EXPECT_EQ(credits_logo->h, logo->h);
  destroy_bitmap(logo);
  EXPECT_EQ(getpixel(screen, 320, 240), 0);
  EXPECT_EQ(getpixel(screen, 639, 479), 0);
  // Sound is off: the tune is not decoded and no "INIT:SOUND:" line is written.
  EXPECT_EQ(log(), "DATAFILE:Datafile loaded ok!\nDATAFILE:All objects loaded OK!\n");
}

// Pictures of twice the board's size, in 2x2 blocks: each block must come
// out as one pixel of the sprite, at the sprite's own size.
TEST_F(ResourcesTest, ALargerPictureIsShrunkToItsBoardSize) {
  struct Case {
    const char* name;
    int slot, width, height;
  } cases[] = {{"BramUp003", UP * kSnakeFrames + 2, kCellSize, kCellSize},
               {"Lavka", kBenchSprite, 2 * kCellSize, kCellSize}};
  auto block_colour = [](int x, int y) {
    return (x + y) % 3 == 0 ? makecol24(255, 0, 255) : makecol24(6 * x, 100 + 5 * y, 60);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BITMAP* big = create_bitmap_ex(24, 2 * c.width, 2 * c.height);
    ASSERT_NE(big, nullptr);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) rectfill(big, 2 * x, 2 * y, 2 * x + 1, 2 * y + 1, block_colour(x, y));
    }
    packfile_password(nullptr);
    ASSERT_EQ(save_tga("big.tga", big, nullptr), 0);
    destroy_bitmap(big);
    build_variant(std::string("--replace-picture ") + c.name + " big.tga");

    ASSERT_EQ(load_resources(), 0) << log();
    BITMAP* sprite = game_board.sprites[c.slot];
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->w, c.width);
    ASSERT_EQ(sprite->h, c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        int colour = block_colour(x, y);
        int expected = (x + y) % 3 == 0 ? 0 : makecol(getr24(colour), getg24(colour), getb24(colour));
        ASSERT_EQ(getpixel(sprite, x, y), expected) << "at " << x << "," << y;
      }
    }
    release_resources();
  }
}

struct MissingCase {
  const char* options;   // make_datafile options
  const char* log_tail;  // the log's last line
  int last_slot_made;    // sprite slot that must be filled (-1: none)
  int first_slot_empty;  // sprite slot that must stay empty
};

// The options go to the shell as they are: a path in them is quoted, for a
// checkout whose folder's name has a space.
TEST_F(ResourcesTest, AMissingPictureOrFontStopsLoadingAtIt) {
  const MissingCase cases[] = {
      {"--omit BramLeft003", "DATAFILE:GRAPHICS:Data/bram.dat#BramLeft003 not loaded!\n",
       RIGHT * kSnakeFrames + 2, UP * kSnakeFrames + 2},
      {"--omit Butelka", "DATAFILE:GRAPHICS:Data\\Bram.dat#Butelka not loaded!\n", DOWN * kSnakeFrames + 4,
       kBottleSprite},
      {"--omit Drzefo", "DATAFILE:GRAPHICS:Data\\Bram.dat#Drzefo not loaded!\n", kBottleSprite, kTreeSprite},
      {"--omit Lavka", "DATAFILE:GRAPHICS:Data\\bram.dat#Lavka not loaded!\n", kTreeSprite, kBenchSprite},
      {"--replace-entry 4 '" BRAMWICK_ASSET_DIR "/Vera-LICENSE.txt'",
       "DATAFILE:GRAPHICS:Wall bitmap (entry 4) not loaded!\n", kBenchSprite, kWallSprite},
      {"--replace-entry 6 '" BRAMWICK_ASSET_DIR "/Vera-LICENSE.txt'",
       "DATAFILE:GRAPHICS:Font could not be loaded!\n", kWallSprite, -1},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.options);
    std::remove("Data/Debug.txt");
    build_variant(c.options);
    EXPECT_EQ(load_resources(), 1);
    std::string text = log();
    ASSERT_GE(text.size(), std::string(c.log_tail).size());
    EXPECT_EQ(text.substr(text.size() - std::string(c.log_tail).size()), c.log_tail) << text;
    EXPECT_EQ(text.find("All objects loaded OK"), std::string::npos);
    EXPECT_NE(game_board.sprites[c.last_slot_made], nullptr);
    if (c.first_slot_empty >= 0) {
      EXPECT_EQ(game_board.sprites[c.first_slot_empty], nullptr);
    }
    release_resources();
  }
}

TEST_F(ResourcesTest, NoDataFileLoadsNothing) {
  EXPECT_EQ(load_resources(), 1);
  EXPECT_EQ(log(), "DATAFILE:ERROR: Could not find Data\\Bram.dat file!\n");
  for (BITMAP* sprite : game_board.sprites) EXPECT_EQ(sprite, nullptr);
}

// The library's own loader crashes on most of these lengths; each must be an
// ordinary failure.
TEST_F(ResourcesTest, ADataFileCutShortIsReportedAsUnreadable) {
  std::ifstream in(BRAMWICK_DATA_FILE, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 10000u);
  for (size_t length :
       {size_t{0}, size_t{4}, size_t{12}, size_t{64}, size_t{5000}, whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE(length);
    std::remove("Data/Debug.txt");
    std::ofstream("Data/bram.dat", std::ios::binary) << whole.substr(0, length);
    EXPECT_EQ(load_resources(), 1);
    EXPECT_EQ(log(), "DATAFILE:ERROR: Could not find Data\\Bram.dat file!\n");
    release_resources();
  }
}

TEST_F(ResourcesTest, OptionalPartsMissingStillLoad) {
  struct Case {
    const char* options;
    const char* line;  // a line the log must hold
  } cases[] = {
      {"--omit Logo", "DATAFILE:Datafile loaded ok!\nDATAFILE:All objects loaded OK!\n"},
      {"--replace-entry 5 '" BRAMWICK_ASSET_DIR "/Vera-LICENSE.txt'",
       "DATAFILE:Datafile loaded ok!\nDATAFILE:SOUND:Could not find Song data in datafile!\n"
       "DATAFILE:All objects loaded OK!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    std::remove("Data/Debug.txt");
    build_variant(c.options);
    EXPECT_EQ(load_resources(), 0);
    EXPECT_EQ(log(), c.line);
    EXPECT_EQ(credits_logo == nullptr, std::string(c.options).find("Logo") != std::string::npos);
    release_resources();
  }
}

// Data files that the library loads without harm: an extra sample (a type
// the game never reads) and a "Logo" that is no picture, which is a missing
// logo, never handed to the library's TGA reader.
TEST_F(ResourcesTest, AnExtraSampleOrALogoThatIsNoPictureStillLoads) {
  const std::string add_sample =
      std::string("dat -007 ") + kDataPassword + " -n0 -c0 Data/bram.dat -a -t SAMP ";
  struct Case {
    const char* what;
    std::string options;
    std::string then;  // a shell command run on the assembled file
    bool logo;
  } cases[] = {
      {"a 16-bit stereo sample", "",
       "sox -n -r 8000 -b 16 -c 2 Data/tone.wav synth 0.05 sine 440 && " + add_sample + "Data/tone.wav",
       true},
      {"an 8-bit mono sample", "",
       "sox -n -r 11025 -b 8 -c 1 Data/tone.wav synth 0.05 sine 440 && " + add_sample + "Data/tone.wav",
       true},
      {"a text as the logo",
       std::string("--replace-picture Logo ") + BRAMWICK_ASSET_DIR + "/Vera-LICENSE.txt", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("Data/Debug.txt");
    build_variant(c.options);
    if (!c.then.empty()) {
      ASSERT_EQ(std::system((c.then + " >/dev/null 2>&1").c_str()), 0) << c.then;
    }
    EXPECT_EQ(load_resources(), 0);
    EXPECT_EQ(log(), "DATAFILE:Datafile loaded ok!\nDATAFILE:All objects loaded OK!\n");
    EXPECT_EQ(credits_logo != nullptr, c.logo);
    release_resources();
  }
}

// A tune of `frames` silent MPEG-2.5 Layer III frames at 8 kHz, mono, 8 kbit/s:
// 72 bytes and 576 samples (72 ms) each.
void write_silent_tune(const char* path, int frames) {
  std::string frame(72, '\0');
  frame.replace(0, 4, "\xFF\xE3\x18\xC0");
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < frames; ++i) out << frame;
}

// The tune is decoded whole into memory, so one longer than 15 minutes is
// left out and the game runs silent; 12,500 frames of 72 ms are 15 minutes
// exactly. Without sound the tune is never decoded, nor even measured.
TEST_F(ResourcesTest, ATuneLongerThanFifteenMinutesIsLeftOut) {
  struct Case {
    int frames;
    int sound;
    const char* log;
    unsigned long theme_length;  // 0: no theme kept
  } cases[] = {
      {12500, 1,
       "DATAFILE:Datafile loaded ok!\nINIT:SOUND:Sample loaded OK: SND_MAIN_THEME\n"
       "DATAFILE:All objects loaded OK!\n",
       12500 * 576},
      {12501, 1,
       "DATAFILE:Datafile loaded ok!\nDATAFILE:SOUND:Song longer than 15 minutes left out!\n"
       "INIT:SOUND:Could not load: SND_MAIN_THEME\nDATAFILE:All objects loaded OK!\n",
       0},
      {12501, 0, "DATAFILE:Datafile loaded ok!\nDATAFILE:All objects loaded OK!\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + (c.sound ? " frames with sound" : " frames without sound"));
    write_silent_tune("tune.mp3", c.frames);
    build_variant("--replace-entry 5 tune.mp3");
    std::remove("Data/Debug.txt");
    sound_bank.set_enabled(c.sound);
    EXPECT_EQ(load_resources(), 0);
    EXPECT_EQ(log(), c.log);
    const SAMPLE* theme = sound_bank.sample(SND_MAIN_THEME);
    EXPECT_EQ(theme ? theme->len : 0, c.theme_length);
    sound_bank.store(SND_MAIN_THEME, nullptr);  // the bank lets go of the tune
    release_resources();
  }
}

}  // namespace

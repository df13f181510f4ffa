#include "app/resources.h"

#include <allegro.h>
#include <sys/mman.h>

#include <cstdio>
#include <string>

#include "app/datafile_check.h"
#include "app/datafile_layout.h"
#include "audio/mp3.h"
#include "audio/sound_bank.h"
#include "build_settings.h"
#include "diag/codes.h"
#include "diag/debug_log.h"
#include "game/board.h"
#include "platform/background_thread.h"
#include "platform/display.h"
#include "scores/highscore_table.h"
#include "ttf/ttf.h"
#include "ui/credits.h"
#include "ui/menu.h"

namespace {

constexpr char kDataFile[] = "Data/bram.dat";
constexpr int kTextFontSize = 20;
constexpr int kBigFontSize = 80;
constexpr int kPathSize = 64;
constexpr int kLongestTuneSeconds = 15 * 60;
constexpr size_t kLoaderSpareBytes = 1024 * 1024;

// The loaded data file and the tune's clip stay for the whole run: the clip
// reads its bytes from the data file.
DATAFILE* data_file = nullptr;
Mp3Clip* theme_clip = nullptr;

// ---- Loading -------------------------------------------------------------------

// The library's loader frees a block twice when memory runs out halfway
// through the file, which ends the process; so it is called only when what
// the objects hold, and a good part more, could be had just before. The room
// is asked of the system directly, leaving the allocator's own choices alone.
bool room_to_load(long held_bytes) {
  const size_t room = static_cast<size_t>(held_bytes) * 3 / 2 + kLoaderSpareBytes;
  void* probe = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (probe == MAP_FAILED) return false;
  munmap(probe, room);
  return true;
}

int entry_count(const DATAFILE* data) {
  int count = 0;
  while (data[count].type != DAT_END) ++count;
  return count;
}

// The picture at the board's size; source pixels in the mask colour leave
// colour 0 behind. A bitmap the library cannot create stays empty and is
// never drawn.
BITMAP* board_sprite(BITMAP* source, int width, int height) {
  BITMAP* sprite = create_bitmap(width, height);
  if (!sprite) return nullptr;
  clear_bitmap(sprite);
  stretch_sprite(sprite, source, 0, 0, width, height);
  return sprite;
}

// Reads a named TGA object and makes its board-sized copy; false when the
// object is not there.
bool load_board_picture(const char* path, int width, int height, BITMAP** slot) {
  BITMAP* source = load_tga(path, nullptr);
  if (!source) return false;
  *slot = board_sprite(source, width, height);
  destroy_bitmap(source);
  return true;
}

// The tune is decoded whole into memory: a longer one would take memory
// (and start-up time) without end.
bool tune_fits(const Mp3Clip* clip) {
  const long long longest = static_cast<long long>(mp3_clip_rate(clip)) * kLongestTuneSeconds;
  if (mp3_clip_sample_length(clip) <= longest) return true;
  debug_log.write_line("DATAFILE:SOUND:Song longer than 15 minutes left out!", -1);
  return false;
}

void load_theme(int entries) {
  const DATAFILE* tune = entries > kTuneEntry ? &data_file[kTuneEntry] : nullptr;
  if (tune) theme_clip = mp3_create_clip(tune->dat, static_cast<int>(tune->size));
  if (!theme_clip) debug_log.write_line("DATAFILE:SOUND:Could not find Song data in datafile!", -1);
  // Without sound nothing would ever play it, so it is not decoded at all.
  if (!sound_bank.enabled()) return;
  SAMPLE* theme = theme_clip && tune_fits(theme_clip) ? mp3_clip_to_sample(theme_clip) : nullptr;
  sound_bank.store(SND_MAIN_THEME, theme);
}

bool load_snake_frames() {
  for (int frame = 0; frame < kSnakeFrames; ++frame) {
    for (int heading = RIGHT; heading <= DOWN; ++heading) {
      char path[kPathSize];
      std::snprintf(path, sizeof path, "%s#%s%d", kDataFile, kSnakePrefixes[heading], frame + 1);
      if (!load_board_picture(path, kCellSize, kCellSize,
                              &game_board.sprites[heading * kSnakeFrames + frame])) {
        char line[DebugLog::kLineSize];
        std::snprintf(line, sizeof line, "DATAFILE:GRAPHICS:%s not loaded!", path);
        debug_log.write_line(line, -1);
        return false;
      }
    }
  }
  return true;
}

bool load_obstacle_and_bottle_pictures() {
  if (!load_board_picture("Data/bram.dat#Butelka", kCellSize, kCellSize,
                          &game_board.sprites[kBottleSprite])) {
    debug_log.write_line("DATAFILE:GRAPHICS:Data\\Bram.dat#Butelka not loaded!", -1);
    return false;
  }
  if (!load_board_picture("Data/bram.dat#Drzefo", 2 * kCellSize, 2 * kCellSize,
                          &game_board.sprites[kTreeSprite])) {
    debug_log.write_line("DATAFILE:GRAPHICS:Data\\Bram.dat#Drzefo not loaded!", -1);
    return false;
  }
  if (!load_board_picture("Data/bram.dat#Lavka", 2 * kCellSize, kCellSize,
                          &game_board.sprites[kBenchSprite])) {
    debug_log.write_line("DATAFILE:GRAPHICS:Data\\bram.dat#Lavka not loaded!", -1);
    return false;
  }
  return true;
}

// The wall is the one picture kept as a bitmap object, found by position. A
// data file without a bitmap there cannot draw the board.
bool load_wall(int entries) {
  if (entries <= kWallEntry || data_file[kWallEntry].type != DAT_BITMAP) {
    debug_log.write_line("DATAFILE:GRAPHICS:Wall bitmap (entry 4) not loaded!", -1);
    return false;
  }
  BITMAP* wall = static_cast<BITMAP*>(data_file[kWallEntry].dat);
  game_board.sprites[kWallSprite] = board_sprite(wall, kCellSize, kCellSize);
  return true;
}

TrueTypeFont* font_from_entry(int entries) {
  if (entries <= kFontEntry) return nullptr;
  const DATAFILE& entry = data_file[kFontEntry];
  return ttf_load_font_from_memory(entry.dat, static_cast<int>(entry.size));
}

bool load_fonts(int entries) {
  // One font object for both menus and the high-score table, so that a size
  // set by one screen holds for all three.
  TrueTypeFont* text_font = font_from_entry(entries);
  main_menu.text_font = text_font;
  options_menu.text_font = text_font;
  highscore_table.text_font = text_font;
  game_board.big_font = font_from_entry(entries);
  if (!text_font || !game_board.big_font) {
    debug_log.write_line("DATAFILE:GRAPHICS:Font could not be loaded!", -1);
    return false;
  }
  ttf_set_font_size(text_font, 0, kTextFontSize);
  ttf_set_font_size(game_board.big_font, 0, kBigFontSize);
  return true;
}

}  // namespace

int load_resources() {
  packfile_password(kDataPassword);  // stays set: the named pictures need it too
  // The library's loader and TGA reader crash on a file that lies, so it is
  // looked through first and refused before they see it.
  std::string problem;
  long held_bytes = 0;
  bool logo_readable = false;
  const DatafileVerdict verdict = check_datafile(kDataFile, &problem, &held_bytes, &logo_readable);
  if (verdict == DatafileVerdict::kRefused) {
    debug_log.write_line(("DATAFILE:ERROR: Data\\Bram.dat " + problem).c_str(), -1);
    return 1;
  }
  if (verdict == DatafileVerdict::kUsable && !room_to_load(held_bytes)) {
    debug_log.write_line("DATAFILE:ERROR: Out of memory for Data\\Bram.dat!", -1);
    return 1;
  }
  data_file = verdict == DatafileVerdict::kUsable ? load_datafile(kDataFile) : nullptr;
  if (!data_file) {
    debug_log.write_line("DATAFILE:ERROR: Could not find Data\\Bram.dat file!", -1);
    return 1;
  }
  debug_log.write_line("DATAFILE:Datafile loaded ok!", -1);
  int entries = entry_count(data_file);

  load_theme(entries);
  if (!load_snake_frames() || !load_obstacle_and_bottle_pictures() || !load_wall(entries)) return 1;
  // Optional: the credits leave it out. One that is no picture is never
  // given to the library's TGA reader.
  if (logo_readable) credits_logo = load_tga("Data/bram.dat#Logo", nullptr);
  sound_bank.play(SND_MAIN_THEME);  // the tune starts while "Loading" is still up
  background_thread_sound_now();    // at once, not with the next fragment due
  if (!load_fonts(entries)) return 1;

  debug_log.write_line("DATAFILE:All objects loaded OK!", -1);
  clear_bitmap(display_picture());
  display_present();
  return 0;
}

void release_resources() {
  for (BITMAP*& sprite : game_board.sprites) {
    if (sprite) destroy_bitmap(sprite);
    sprite = nullptr;
  }
  if (credits_logo) destroy_bitmap(credits_logo);
  credits_logo = nullptr;
  ttf_destroy_font(main_menu.text_font);
  ttf_destroy_font(game_board.big_font);
  main_menu.text_font = options_menu.text_font = highscore_table.text_font = nullptr;
  game_board.big_font = nullptr;
  // The clip reads the data file's bytes, so it goes first.
  mp3_destroy_clip(theme_clip);
  theme_clip = nullptr;
  if (data_file) unload_datafile(data_file);
  data_file = nullptr;
}

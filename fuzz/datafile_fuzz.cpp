// Fuzz target: the whole start-up path of Data/bram.dat. The input is the
// data file's object stream as it stands before the password ("ALL.", the
// count, the objects); it is written through the packfile layer with the
// game's password, as the build writes the file. Then, as at start-up: the
// check, and for a file it lets through the library's loader, the wall
// bitmap and every named picture read with the library's TGA reader, each
// scaled to its board size. Besides memory errors it checks that a file the
// check turns away leaves no file open.
#include <allegro.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/datafile_check.h"
#include "app/datafile_layout.h"
#include "build_settings.h"
#include "fuzz/fuzz_work_folder.h"
#include "game/board.h"

namespace {

using fuzz::open_fd_count;
using fuzz::require;

constexpr char kDataFile[] = "Data/bram.dat";

void write_data_file(const uint8_t* data, size_t size) {
  PACKFILE* out = pack_fopen(kDataFile, F_WRITE_NOPACK);
  require(out != nullptr);
  require(size == 0 || pack_fwrite(data, static_cast<long>(size), out) == static_cast<long>(size));
  require(pack_fclose(out) == 0);
}

// The picture scaled into a board-sized bitmap, as the game keeps it.
void scale(BITMAP* source, int width, int height) {
  BITMAP* sprite = create_bitmap(width, height);
  require(sprite != nullptr);
  clear_bitmap(sprite);
  stretch_sprite(sprite, source, 0, 0, width, height);
  destroy_bitmap(sprite);
}

void read_picture(const char* name, int width, int height) {
  const std::string path = std::string(kDataFile) + "#" + name;
  BITMAP* picture = load_tga(path.c_str(), nullptr);
  if (!picture) return;
  scale(picture, width, height);
  destroy_bitmap(picture);
}

void read_pictures() {
  for (const char* prefix : kSnakePrefixes) {
    for (int frame = 1; frame <= kSnakeFrames; ++frame)
      read_picture((prefix + std::to_string(frame)).c_str(), kCellSize, kCellSize);
  }
  read_picture("Butelka", kCellSize, kCellSize);
  read_picture("Drzefo", 2 * kCellSize, 2 * kCellSize);
  read_picture("Lavka", 2 * kCellSize, kCellSize);
  BITMAP* logo = load_tga("Data/bram.dat#Logo", nullptr);  // kept at its own size
  if (logo) destroy_bitmap(logo);
}

void read_wall(const DATAFILE* data) {
  for (int i = 0; i <= kWallEntry; ++i)
    if (data[i].type == DAT_END) return;
  if (data[kWallEntry].type == DAT_BITMAP)
    scale(static_cast<BITMAP*>(data[kWallEntry].dat), kCellSize, kCellSize);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!fuzz::enter_work_folder(kDataFile)) return 1;
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
  set_color_depth(16);
  packfile_password(kDataPassword);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write_data_file(data, size);
  const int fds_before = open_fd_count();
  std::string problem;
  const DatafileVerdict verdict = check_datafile(kDataFile, &problem);
  require(open_fd_count() == fds_before);
  require((verdict == DatafileVerdict::kRefused) == !problem.empty());
  if (verdict != DatafileVerdict::kUsable) return 0;
  DATAFILE* loaded = load_datafile(kDataFile);
  if (!loaded) return 0;
  read_wall(loaded);
  read_pictures();
  unload_datafile(loaded);
  return 0;
}

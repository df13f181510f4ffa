// Fuzz target: Data/BramHS.dat holding arbitrary bytes, read through the
// packfile layer as the game reads it, then ranked, its names read as text
// and its rows drawn on a memory bitmap with the game's font as the screen
// draws them, so that a name the drawing never finishes is a finding (a
// hang). Besides memory errors it checks what the screens rely on: a result
// code that matches the file's length, names that end inside their field and
// become valid UTF-8 to draw, a place that agrees with the table, and no
// password or file left behind.
#include <allegro.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "diag/codes.h"
#include "fuzz/fuzz_work_folder.h"
#include "scores/highscore_layout.h"
#include "scores/highscore_rows.h"
#include "scores/highscore_table.h"
#include "scores/name_text.h"
#include "ttf/ttf.h"

namespace {

using fuzz::open_fd_count;
using fuzz::require;

constexpr char kTablePath[] = "Data/BramHS.dat";
constexpr size_t kRecordBytes = 20;
BITMAP* canvas = nullptr;
TrueTypeFont* row_font = nullptr;

void write_file(const uint8_t* data, size_t size) {
  FILE* out = std::fopen(kTablePath, "wb");
  require(out != nullptr);
  require(size == 0 || std::fwrite(data, 1, size, out) == size);
  require(std::fclose(out) == 0);
}

// A load with no password in force would read the bytes unchanged; with the
// password cleared as it must be, a file written now reads back as written.
bool password_cleared() {
  const char probe[] = "probe";
  PACKFILE* file = pack_fopen("Data/probe", "w");
  if (!file) return false;
  pack_fwrite(probe, sizeof probe, file);
  pack_fclose(file);
  char back[sizeof probe] = {};
  FILE* in = std::fopen("Data/probe", "rb");
  size_t got = in ? std::fread(back, 1, sizeof back, in) : 0;
  if (in) std::fclose(in);
  std::remove("Data/probe");
  return got == sizeof probe && std::memcmp(back, probe, sizeof probe) == 0;
}

void check_names(const HighScoreTable& table) {
  for (const HighScoreEntry& entry : table.entries) {
    char name[kNameBytes];
    copy_name_text(entry, name);
    require(std::strlen(name) < kNameBytes);
    require(std::memcmp(name, entry.name, std::strlen(name)) == 0);
    char text[kNameTextBytes];
    name_display_text(entry, text);
    require(std::strlen(text) < kNameTextBytes && is_valid_utf8(text, std::strlen(text)));
  }
}

void check_place(HighScoreTable& table, int score) {
  int place = table.place_of(score);
  require(place == kNoPlace || (place >= 0 && place < kHighScoreEntries));
  int limit = place == kNoPlace ? kHighScoreEntries : place;
  for (int i = 0; i < limit; ++i) require(table.entries[i].score > score);
  if (place != kNoPlace) require(table.entries[place].score <= score);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!fuzz::enter_work_folder(kTablePath)) return 1;
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
  set_color_depth(16);
  canvas = create_bitmap(highscore_layout::kScreenWidth, highscore_layout::kScreenHeight);
  if (!canvas || ttf_init() != 0) return 1;
  row_font = ttf_load_font(BRAMWICK_FUZZ_FONT);
  if (!row_font) return 1;
  ttf_set_font_size(row_font, 0, highscore_layout::kRowSize);
  ttf_text_mode(-1);  // as the menus leave it
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write_file(data, size);
  const int fds_before = open_fd_count();
  HighScoreTable table;
  const int result = table.load_file();
  // A record counts as read when at least one of its bytes was there.
  const size_t whole = (kHighScoreEntries - 1) * kRecordBytes;
  require(result == (size > whole ? HS_FILE_OK : HS_FILE_BAD_FORMAT));
  require(open_fd_count() == fds_before);
  require(password_cleared());
  check_names(table);
  clear_bitmap(canvas);
  draw_highscore_rows(canvas, row_font, table.entries);
  // Rank the table's own scores, their neighbours and the extremes.
  for (const HighScoreEntry& entry : table.entries) {
    check_place(table, entry.score);
    if (entry.score > INT32_MIN) check_place(table, entry.score - 1);
  }
  check_place(table, INT32_MIN);
  check_place(table, INT32_MAX);
  return 0;
}

// The ten best results, in memory and in Data/BramHS.dat, and the screen that
// shows them and takes a new player's name.
#pragma once

#include <cstdint>
#include <memory>

struct BITMAP;
struct TrueTypeFont;

constexpr int kHighScoreEntries = 10;
constexpr int kNameBytes = 16;
constexpr int kNoPlace = 50;  // place_of: the score does not enter the table

struct HighScoreEntry {
  char name[kNameBytes];  // NUL-terminated text of at most 15 characters
  int32_t score;
};

class HighScoreTable {
 public:
  // Ten blank entries (14 spaces, score 0), no font.
  HighScoreTable();
  // Blanks the entries again and forgets the font.
  ~HighScoreTable();

  // Fills the entries from Data/BramHS.dat. HS_FILE_OK; HS_FILE_NOT_FOUND when
  // the file is missing, is no regular file (a FIFO, device or folder is
  // never opened, so this never blocks) or cannot be opened (table
  // unchanged); HS_FILE_BAD_FORMAT when a record gave no byte (the records
  // before it are replaced, the rest kept).
  int load_file();
  // Writes the ten entries to Data/BramHS.dat, or to the target when that is
  // a symbolic link (the link stays). The new table goes to a temporary file
  // of this save's own beside it (created exclusively, never through a link),
  // is synced and renamed over the old one, so the old table is replaced only
  // once the new one is complete on disk; the save never removes a file it did
  // not create. HS_FILE_OK; HS_FILE_NOT_FOUND when an old table exists that
  // is no regular file or that this player cannot both read and write (it is
  // then left alone), or when the new file cannot be created;
  // HS_FILE_BAD_FORMAT when writing, flushing or replacing failed (the old
  // file then stays as it was).
  int save_file();
  // Reloads the file (a failed load keeps the table in memory) and returns the
  // index 0 to 9 that `score` would take, ties ranking above; kNoPlace if none.
  int place_of(int score);

  // Draws the table on the picture (ui/display). A non-zero `score` is a new result for index
  // `place` (0 to 9): it is inserted, named by the player, saved, and the table
  // is drawn again. The font is at 20 pixels afterwards.
  void show(int score, int place);
  // Echoes typed keys on `canvas` at (x, y) until ENTER, or until the window
  // is to close, and returns the text typed, at most `max_chars` characters;
  // null only when it cannot be allocated.
  std::unique_ptr<char[]> enter_name(BITMAP* canvas, int x, int y, int colour, int max_chars);

  TrueTypeFont* text_font = nullptr;          // shared, not owned; set at start-up
  HighScoreEntry entries[kHighScoreEntries];  // best first

 private:
  void blank();
  // `show` with the choice of drawing from the file or, after a failed save,
  // from memory with a "Not saved" notice.
  void present(int score, int place, bool reload);
  void insert_new_entry(BITMAP* canvas, int score, int place);
};

// Copies the name of `entry` as text into `out`: never reads past its 16
// bytes, and a field without NUL gives its first 15 characters.
void copy_name_text(const HighScoreEntry& entry, char out[kNameBytes]);

extern HighScoreTable highscore_table;

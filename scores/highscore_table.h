// The ten best results, in memory and in Data/BramHS.dat, and the screen that
// shows them and takes a new player's name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

struct BITMAP;
struct TrueTypeFont;

constexpr int kHighScoreEntries = 10;
constexpr int kNameBytes = 16;
constexpr int kNoPlace = 50;  // place_of: the score does not enter the table

struct HighScoreEntry {
  char name[kNameBytes];  // NUL-terminated text of at most 15 bytes: UTF-8, or Latin-1 from older saves
  int32_t score;
};

class HighScoreTable {
 public:
  // Ten blank entries (14 spaces, score 0), no font.
  HighScoreTable();
  // Blanks the entries again and forgets the font.
  ~HighScoreTable();

  // Fills the entries from Data/BramHS.dat, read under a shared lock so that
  // a table being written in place is never read half old, half new.
  // HS_FILE_OK; HS_FILE_NOT_FOUND when the file is missing, is no regular file
  // (a FIFO, device or folder is never opened, so this never blocks), cannot
  // be opened or stays locked by a save for seconds (table unchanged; errno
  // is then EWOULDBLOCK);
  // HS_FILE_BAD_FORMAT when a record gave no byte (the records before it are
  // replaced, the rest kept).
  int load_file();
  // As load_file, and when the table was read whole calls `while_held` before
  // the shared lock is let go, so that no save changes the file until it has
  // returned.
  int load_file_holding(const std::function<void()>& while_held);
  // Writes the ten entries to Data/BramHS.dat, or to the target when that is
  // a symbolic link (the link stays), holding the table's exclusive lock all
  // the while, so that copies of the game sharing the folder take turns. The
  // new table goes to a temporary file of this save's own beside it (created
  // exclusively, never through a link), is synced and renamed over the old
  // one, so the old table is replaced only once the new one is complete on
  // disk. Where no file can be made beside it, the old table is written over
  // instead: all 200 bytes in one write from its start (never cut short
  // first), then synced. The save never removes a file it did not create.
  // HS_FILE_OK; HS_FILE_NOT_FOUND when an old table exists that is no regular
  // file or that this player cannot both read and write (it is then left
  // alone), when it stays locked, or when there is none and none can be made;
  // HS_FILE_BAD_FORMAT when writing, syncing or replacing failed (the old file
  // then stays as it was, unless a write in place itself failed).
  int save_file();
  // Adds `entry` to the table on disk: under the table's exclusive lock, reads
  // the file again (saves by other copies of the game since the table was
  // loaded are kept; a short or missing file leaves the rest of the entries
  // as they are), inserts `entry` at its rank, writes as save_file does and
  // lets go. The entries then hold that merged table, and hold it with
  // `entry` inserted into the table in memory when the file could not be
  // held. Results as save_file.
  int save_entry(const HighScoreEntry& entry);
  // Reloads the file (a failed load keeps the table in memory) and returns the
  // index 0 to 9 that `score` would take, ties ranking above; kNoPlace if none.
  int place_of(int score);
  // The index 0 to 9 that `score` takes in the entries as they are, ties
  // ranking above; kNoPlace if none.
  int rank_of(int score) const;
  // Puts `entry` at its rank, moving the rest down and dropping the last;
  // nothing when it does not rank.
  void insert(const HighScoreEntry& entry);

  // Draws the table on the picture (ui/display). A non-zero `score` is a new
  // result for index `place` (0 to 9), where the player types a name; it is
  // then saved with save_entry, and the merged table is drawn again. The font
  // is at 20 pixels afterwards. Returns the new entry as typed (its row in the
  // merged table may differ from `place`, or it may have been pushed out), or
  // an entry of score 0 when no name was taken.
  HighScoreEntry show(int score, int place);
  // Echoes typed keys on `canvas` at (x, y) until ENTER, or until the window
  // is to close, and returns the text typed as UTF-8: at most `max_chars`
  // characters and at most kNameBytes - 1 bytes, so that it fits a name
  // field. Null only when it cannot be allocated.
  std::unique_ptr<char[]> enter_name(BITMAP* canvas, int x, int y, int colour, int max_chars);

  TrueTypeFont* text_font = nullptr;          // shared, not owned; set at start-up
  HighScoreEntry entries[kHighScoreEntries];  // best first

 private:
  void blank();
  // `show` with the choice of drawing from the file or, after a failed save,
  // from memory with a "Not saved" notice.
  HighScoreEntry present(int score, int place, bool reload);
  // Lets the player name the new result in its row; returns the entry.
  HighScoreEntry name_new_entry(BITMAP* canvas, int score, int place);
};

// Copies the name of `entry` as text into `out`: never reads past its 16
// bytes, and a field without NUL gives its first 15 characters.
void copy_name_text(const HighScoreEntry& entry, char out[kNameBytes]);

extern HighScoreTable highscore_table;

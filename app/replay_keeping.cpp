#include "app/replay_keeping.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "diag/codes.h"
#include "diag/debug_log.h"
#include "game/replay_file.h"
#include "game/replay_format.h"
#include "platform/durable_file.h"
#include "scores/highscore_table.h"

namespace {

constexpr char kReplaySuffix[] = ".replay";
constexpr int kNameTries = 1000;

// A replay of Data/Replays/ as far as the table cares: its file and entry.
struct TableReplay {
  std::string file;  // its name in the folder
  std::string name;
  int score;
  bool claimed = false;  // an entry of the table is its
};

void log_line(const char* what, const char* path, const char* reason) {
  std::string line = std::string("REPLAY: ") + what + " " + path;
  if (reason) line += std::string(": ") + reason;
  debug_log.write_line(line.c_str(), -1);
}

std::string path_in_folder(const std::string& file) { return std::string(kTableReplaysFolder) + "/" + file; }

bool has_replay_suffix(const char* file) {
  size_t length = std::strlen(file);
  size_t suffix = sizeof kReplaySuffix - 1;
  return length > suffix && std::strcmp(file + length - suffix, kReplaySuffix) == 0;
}

std::string entry_name(const HighScoreEntry& entry) {
  char name[kNameBytes];
  copy_name_text(entry, name);
  return name;
}

// Data/Replays/ itself, never through a link: a descriptor, or -1 with
// errno ENOENT when there is none, ELOOP for a link, ENOTDIR for a file.
int open_replays_folder() {
  return open(kTableReplaysFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool read_some(int fd, unsigned char* bytes, size_t wanted, size_t* got) {
  *got = 0;
  while (*got < wanted) {
    ssize_t part = read(fd, bytes + *got, wanted - *got);
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) return false;
    if (part == 0) break;
    *got += static_cast<size_t>(part);
  }
  return true;
}

// The name and claimed score of the replay `file` in the folder, from its
// header alone: a regular file of a replay's size at most, never through a
// link, never blocking. False when it is none (or another copy removed it).
bool read_replay_header(int folder, const char* file, Replay* out) {
  int fd = openat(folder, file, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  unsigned char header[kReplayHeaderBytes];
  size_t got = 0;
  bool read = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<unsigned long long>(info.st_size) <= kMaxReplayFileBytes &&
              read_some(fd, header, sizeof header, &got);
  close(fd);
  return read && replay_decode_header(header, got, out) == nullptr;
}

// The replays of the folder whose headers can be read; a file that cannot
// is never taken for a replay whose entry left, so it is left alone.
std::vector<TableReplay> read_table_replays(int folder) {
  std::vector<TableReplay> found;
  int listed = dup(folder);
  DIR* items = listed >= 0 ? fdopendir(listed) : nullptr;
  if (!items) {
    if (listed >= 0) close(listed);
    return found;
  }
  while (dirent* item = readdir(items)) {
    if (!has_replay_suffix(item->d_name)) continue;
    Replay replay;
    if (read_replay_header(folder, item->d_name, &replay))
      found.push_back({item->d_name, replay.name, replay.score});
  }
  closedir(items);
  return found;
}

// Marks the replay of each entry; true when `wanted` is an entry of the
// table that has none yet.
bool claim_replays(const HighScoreTable& table, std::vector<TableReplay>& replays,
                   const HighScoreEntry& wanted) {
  bool wanted_free = false;
  for (const HighScoreEntry& entry : table.entries) {
    std::string name = entry_name(entry);
    bool has_replay = false;
    for (TableReplay& replay : replays) {
      if (replay.claimed || replay.score != entry.score || replay.name != name) continue;
      replay.claimed = has_replay = true;
      break;
    }
    if (!has_replay && entry.score == wanted.score && name == entry_name(wanted)) wanted_free = true;
  }
  return wanted_free;
}

// The folder, made when missing; -1 (logged) when none can be had.
int make_replays_folder() {
  if (mkdir(kTableReplaysFolder, 0777) != 0 && errno != EEXIST) {
    log_line("Cannot make", kTableReplaysFolder, std::strerror(errno));
    return -1;
  }
  int folder = open_replays_folder();
  if (folder < 0) log_line("Cannot open", kTableReplaysFolder, std::strerror(errno));
  return folder;
}

void save_for_entry(int folder, const Replay& game, const HighScoreEntry& entry) {
  Replay named = game;
  copy_name_text(entry, named.name);
  // A name no other replay has: the score, the time, the process and a
  // serial for games within one second.
  char file[NAME_MAX + 1];
  struct stat taken;
  for (int serial = 0;; ++serial) {
    if (serial == kNameTries) {
      log_line("Not saved", kTableReplaysFolder, "no free file name");
      return;
    }
    std::snprintf(file, sizeof file, "%d-%ld-%ld-%d%s", static_cast<int>(entry.score),
                  static_cast<long>(std::time(nullptr)), static_cast<long>(getpid()), serial, kReplaySuffix);
    if (fstatat(folder, file, &taken, AT_SYMLINK_NOFOLLOW) != 0) break;
  }
  std::vector<unsigned char> bytes = replay_encode(named);
  const char* fault = durable_save_at(folder, file, bytes.data(), bytes.size());
  if (fault) log_line("Not saved", path_in_folder(file).c_str(), fault);
}

void remove_unclaimed(int folder, const std::vector<TableReplay>& replays) {
  for (const TableReplay& replay : replays) {
    if (replay.claimed) continue;
    // Another copy of the game sorting the same folder may have been first.
    if (unlinkat(folder, replay.file.c_str(), 0) != 0 && errno != ENOENT)
      log_line("Cannot remove", path_in_folder(replay.file).c_str(), std::strerror(errno));
  }
}

// Sorts the folder against `table` and keeps `game` for `entry` when it
// needs one. Files under Data are never reached through a link the game
// did not make: a link (or anything but a folder) at Data/Replays means no
// replays are kept, and nothing it leads to is touched.
void sort_table_replays(const HighScoreTable& table, const Replay& game, const HighScoreEntry& entry) {
  int folder = open_replays_folder();
  if (folder < 0 && errno != ENOENT) {
    log_line("Not kept: no folder of the game's at", kTableReplaysFolder,
             errno == ELOOP ? "a link" : std::strerror(errno));
    return;
  }
  std::vector<TableReplay> replays;
  if (folder >= 0) replays = read_table_replays(folder);
  bool entry_needs_replay = claim_replays(table, replays, entry);
  if (entry_needs_replay && !game.overflowed && game.score > 0 && game.score == entry.score) {
    if (folder < 0) folder = make_replays_folder();
    if (folder >= 0) save_for_entry(folder, game, entry);
  }
  if (folder >= 0) {
    remove_unclaimed(folder, replays);
    close(folder);
  }
}

}  // namespace

void keep_last_game(const Replay& game) {
  if (game.overflowed) {
    log_line("Not saved", kLastGameReplayPath, "the game outgrew the replay's bounds");
    return;
  }
  const char* fault = replay_save(game, kLastGameReplayPath);
  if (fault) log_line("Not saved", kLastGameReplayPath, fault);
}

void keep_table_replays(const Replay& game, const HighScoreEntry& entry) {
  HighScoreTable table;
  // Another copy of the game in this folder saves its entry only once the
  // replays are sorted against the table as read here: a replay it keeps
  // meanwhile for an entry this table lacks would be taken for one whose
  // entry left.
  const int loaded = table.load_file_holding([&] { sort_table_replays(table, game, entry); });
  if (loaded != HS_FILE_OK)
    log_line("Not sorted: the table cannot be read; kept as they are:", kTableReplaysFolder, nullptr);
}

bool is_table_replay(const char* path) {
  char file[PATH_MAX];
  char folder[PATH_MAX];
  struct stat replays;
  // A link planted at Data/Replays leads to no folder of the game's.
  if (lstat(kTableReplaysFolder, &replays) != 0 || !S_ISDIR(replays.st_mode)) return false;
  if (!realpath(path, file) || !realpath(kTableReplaysFolder, folder)) return false;
  std::string inside = std::string(folder) + "/";
  return std::strncmp(file, inside.c_str(), inside.size()) == 0 &&
         std::strchr(file + inside.size(), '/') == nullptr;
}

bool table_holds(const Replay& replay, bool* locked) {
  HighScoreTable table;
  if (locked) *locked = false;
  if (table.load_file() != HS_FILE_OK) {
    if (locked) *locked = errno == EWOULDBLOCK;
    return false;
  }
  for (const HighScoreEntry& entry : table.entries) {
    if (entry.score == replay.score && entry_name(entry) == replay.name) return true;
  }
  return false;
}

#include "app/replay_keeping.h"

#include <dirent.h>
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
#include "scores/highscore_table.h"

namespace {

constexpr char kReplaySuffix[] = ".replay";
constexpr int kNameTries = 1000;

// A replay of Data/Replays/ as far as the table cares: its file and entry.
struct TableReplay {
  std::string path;
  std::string name;
  int score;
  bool claimed = false;  // an entry of the table is its
};

void log_line(const char* what, const char* path, const char* reason) {
  std::string line = std::string("REPLAY: ") + what + " " + path;
  if (reason) line += std::string(": ") + reason;
  debug_log.write_line(line.c_str(), -1);
}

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

// The replays of the folder that can be read; one that cannot is never
// taken for a replay whose entry left, so it is left alone.
std::vector<TableReplay> read_table_replays() {
  std::vector<TableReplay> found;
  DIR* folder = opendir(kTableReplaysFolder);
  if (!folder) return found;
  while (dirent* item = readdir(folder)) {
    if (!has_replay_suffix(item->d_name)) continue;
    std::string path = std::string(kTableReplaysFolder) + "/" + item->d_name;
    Replay replay;
    if (replay_load(path.c_str(), &replay) != nullptr) continue;
    found.push_back({path, replay.name, replay.score});
  }
  closedir(folder);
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

void save_for_entry(const Replay& game, const HighScoreEntry& entry) {
  if (mkdir(kTableReplaysFolder, 0777) != 0 && errno != EEXIST) {
    log_line("Cannot make", kTableReplaysFolder, std::strerror(errno));
    return;
  }
  Replay named = game;
  copy_name_text(entry, named.name);
  // A name no other replay has: the score, the time, the process and a
  // serial for games within one second.
  char path[PATH_MAX];
  struct stat taken;
  for (int serial = 0;; ++serial) {
    if (serial == kNameTries) {
      log_line("Not saved", kTableReplaysFolder, "no free file name");
      return;
    }
    std::snprintf(path, sizeof path, "%s/%d-%ld-%ld-%d%s", kTableReplaysFolder, static_cast<int>(entry.score),
                  static_cast<long>(std::time(nullptr)), static_cast<long>(getpid()), serial, kReplaySuffix);
    if (lstat(path, &taken) != 0) break;
  }
  const char* fault = replay_save(named, path);
  if (fault) log_line("Not saved", path, fault);
}

void remove_unclaimed(const std::vector<TableReplay>& replays) {
  for (const TableReplay& replay : replays) {
    if (replay.claimed) continue;
    if (unlink(replay.path.c_str()) != 0)
      log_line("Cannot remove", replay.path.c_str(), std::strerror(errno));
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
  const int loaded = table.load_file_holding([&] {
    std::vector<TableReplay> replays = read_table_replays();
    bool entry_needs_replay = claim_replays(table, replays, entry);
    if (entry_needs_replay && !game.overflowed && game.score > 0 && game.score == entry.score)
      save_for_entry(game, entry);
    remove_unclaimed(replays);
  });
  if (loaded != HS_FILE_OK)
    log_line("Not sorted: the table cannot be read; kept as they are:", kTableReplaysFolder, nullptr);
}

bool is_table_replay(const char* path) {
  char file[PATH_MAX];
  char folder[PATH_MAX];
  if (!realpath(path, file) || !realpath(kTableReplaysFolder, folder)) return false;
  std::string inside = std::string(folder) + "/";
  return std::strncmp(file, inside.c_str(), inside.size()) == 0 &&
         std::strchr(file + inside.size(), '/') == nullptr;
}

bool table_holds(const Replay& replay) {
  HighScoreTable table;
  if (table.load_file() != HS_FILE_OK) return false;
  for (const HighScoreEntry& entry : table.entries) {
    if (entry.score == replay.score && entry_name(entry) == replay.name) return true;
  }
  return false;
}

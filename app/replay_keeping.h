// Which replays are kept: the last game's as Data/LastGame.replay, and one
// per high-score entry in Data/Replays/ for as long as the entry stays in
// the table. Nothing here ever disturbs a game or the table: a replay that
// cannot be saved or removed is logged and left; the rest is not logged, so
// the log of a game stays as it was without replays.
#pragma once

#include "game/replay.h"

struct HighScoreEntry;

constexpr char kLastGameReplayPath[] = "Data/LastGame.replay";
constexpr char kTableReplaysFolder[] = "Data/Replays";

// Saves `game` as Data/LastGame.replay (a recording that outgrew its bounds
// is not saved); the outcome goes to the log.
void keep_last_game(const Replay& game);

// After the table took `entry` for `game`: when the table's file holds the
// entry and no replay of Data/Replays/ is its yet, `game` is saved there
// under the entry's name; then every replay there whose entry has left the
// table is removed. A table file that cannot be read changes nothing. Only
// each replay's header (its name and claimed score) is read. The table's
// shared lock is held throughout, so that a save by another copy of the game
// sharing the folder waits until the replays are sorted. A link or anything
// but a folder at Data/Replays means no replay is kept (one log line) and
// nothing it leads to is touched.
void keep_table_replays(const Replay& game, const HighScoreEntry& entry);

// True when `path` names a file in Data/Replays/ (links to the file
// resolved); never when Data/Replays itself is a link or no folder.
bool is_table_replay(const char* path);

// True when the table's file holds an entry of the replay's name and score.
// False when it does not or cannot be read; `locked` (when given) then says
// whether that was because another copy of the game kept the table's lock.
bool table_holds(const Replay& replay, bool* locked = nullptr);

// Replay files on disk: saved as the high-score table is (a temporary file of
// the save's own beside the file, synced, then renamed over it), and read
// whole within the format's bound.
#pragma once

#include "game/replay.h"

// Saves `replay` as `path`; an old file there is replaced only once the new
// one is complete on disk. Null on success, else the reason (for the log).
const char* replay_save(const Replay& replay, const char* path);

// Reads the replay at `path`: a regular file only (a FIFO or a device is
// never opened), at most kMaxReplayFileBytes. Null on success, else the
// reason ("cannot be opened", "not a Bramwick replay", ...).
const char* replay_load(const char* path, Replay* out);

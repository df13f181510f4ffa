// Turns taken at one high-score table file by every copy of the game that
// shares it: an advisory lock on the table file itself, shared to read and
// exclusive while a save reads, merges and writes.
#pragma once

#include <sys/stat.h>

#include <string>

// Opens the file at `path` with the open(2) `flags` and takes the flock(2)
// lock `kind` on it (LOCK_SH or LOCK_EX), waiting for another holder at most
// a few seconds. A save may rename a new table over the one waited for, so
// the file that `path` names once the lock is held is the one returned. The
// descriptor (the lock goes with its last close), with `info` describing the
// file; -1 when the file is missing (errno ENOENT), is no regular file, cannot
// be opened, or stays locked. A FIFO, device or folder is never opened. On a
// file system without locks the file is returned unlocked.
int open_locked(const std::string& path, int flags, int kind, struct stat* info);

// True when `a` and `b` describe the same file.
bool same_file(const struct stat& a, const struct stat& b);

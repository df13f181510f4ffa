// Helpers shared by the high-score tests: records as the file holds them,
// the password's XOR, and probes for the packfile password and open files.
#pragma once

#include <cstdint>
#include <string>

#include "scores/highscore_table.h"

// One 20-byte record: the 16 name bytes as given (padded with NULs) and the
// score in little-endian order, built byte by byte.
std::string record_bytes(const std::string& name16, int32_t score);
// `plain` XOR-combined with the data password's characters in turn.
std::string xor_with_password(const std::string& plain);
// Writes `bytes` to `path` with plain file I/O.
void write_plain_file(const std::string& path, const std::string& bytes);
// Number of open file descriptors of this process.
int open_fd_count();
// True when the packfile layer writes bytes unchanged, that is when no
// packfile password is in force.
bool packfile_password_cleared();
// A table whose scores fall from `top` by `step`, named "p0", "p1", ...
void fill_falling(HighScoreTable& table, int top, int step);
// The name of `entry` as text (never past its 16 bytes).
std::string name_of(const HighScoreEntry& entry);
// An entry named `name` (cut to 15 bytes, padded with NULs) with `score`.
HighScoreEntry named_entry(const char* name, int score);

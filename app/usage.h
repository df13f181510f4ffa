// What --help and --version print: the options, the files and where the
// player's folder lies, written without the library or a display.
#pragma once

#include <cstdio>
#include <string>

// The folder the bramwick command plays in: $XDG_DATA_HOME/bramwick when
// that is absolute, otherwise $HOME/.local/share/bramwick when HOME is
// absolute; empty when neither is (the command then refuses to start).
// Either argument may be null.
std::string player_folder(const char* xdg_data_home, const char* home);

// Writes the usage to `out`, naming `folder` as this player's folder when it
// is not empty.
void print_usage(std::FILE* out, const std::string& folder);

// Writes "bramwick VERSION" and a line break to `out`.
void print_version(std::FILE* out);

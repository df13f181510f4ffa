// The game's command-line options.
#pragma once

#include <string>

struct CommandLine {
  bool debug = false;   // -debug: write Data/Debug.txt
  bool sound = true;    // -nosound turns it off
  bool window = false;  // -window: a window instead of the full screen
  int scale = 0;        // -scale N (1 to 4): the whole factor; -scale fit: kScaleFit; 0 when not given
  const char* replay = nullptr;        // -replay FILE: show the game of FILE; null when not given
  const char* check_replay = nullptr;  // -check-replay FILE: check FILE and end; null when not given
  bool help = false;                   // --help or -h: print the usage and end
  bool version = false;                // --version: print the version and end
  const char* missing_file = nullptr;  // "-replay" or "-check-replay" given last, with no file
};

// Looks at argv[1..argc-1]; only exact, case-sensitive "-debug", "-nosound",
// "-window" and "-scale" followed by one of "1" to "4" or "fit" count. Repeats count
// once (the last -scale wins); everything else is ignored, including a
// "-scale" whose next argument is not one of those values. "-replay" and
// "-check-replay" take the next argument, whatever it is, as their file (the
// last one given wins); as the last argument they set `missing_file`.
// "--help", "-h" and "--version" count anywhere but as such a file.
CommandLine parse_command_line(int argc, const char* const* argv);

// A replay's FILE as the game opens it: a relative `file` is taken from
// `start_folder`, the folder the bramwick command was started in (it runs
// the game in the player's folder and says where it started in
// BRAMWICK_START_FOLDER), when that is an absolute path; otherwise, and for
// an absolute `file`, `file` as it is. `start_folder` may be null.
std::string file_from_start_folder(const char* file, const char* start_folder);

// The game's two command-line options.
#pragma once

struct CommandLine {
  bool debug = false;  // -debug: write Data/Debug.txt
  bool sound = true;   // -nosound turns it off
};

// Looks at argv[1..argc-1]; only exact, case-sensitive "-debug" and
// "-nosound" count, repeats count once, everything else is ignored.
CommandLine parse_command_line(int argc, const char* const* argv);

#include "app/command_line.h"

#include <cstring>

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-debug") == 0) options.debug = true;
    if (std::strcmp(argv[i], "-nosound") == 0) options.sound = false;
  }
  return options;
}

/*
 * Turns the argument list into a CommandLine in one pass from left to right, and separately
 * resolves a replay's path. The file fields point into argv itself, so argv must outlive the
 * result.
 */
#include "app/command_line.h"

#include <cstring>

#include "platform/picture_fit.h"

namespace {

constexpr int kLargestScale = 4;

// 1 to 4 for the exact texts "1" to "4", kScaleFit for "fit", otherwise 0.
int scale_value(const char* text) {
  if (std::strcmp(text, "fit") == 0) return kScaleFit;
  // An empty text stops at the first test, as its '\0' is below '1', so text[1] is read only
  // behind a digit.
  if (text[0] < '1' || text[0] > '0' + kLargestScale || text[1] != '\0') return 0;
  return text[0] - '0';
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-debug") == 0) options.debug = true;
    if (std::strcmp(argv[i], "-nosound") == 0) options.sound = false;
    if (std::strcmp(argv[i], "-window") == 0) options.window = true;
    if (std::strcmp(argv[i], "-scale") == 0 && i + 1 < argc && scale_value(argv[i + 1]) != 0) {
      options.scale = scale_value(argv[i + 1]);
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) options.help = true;
    if (std::strcmp(argv[i], "--version") == 0) options.version = true;
    const bool replay = std::strcmp(argv[i], "-replay") == 0;
    const bool check_replay = std::strcmp(argv[i], "-check-replay") == 0;
    // Must come before the two lines below, which advance i: with argc 3 and "-replay a", i
    // becomes 2 and i + 1 == argc would then hold.
    if ((replay || check_replay) && i + 1 == argc) options.missing_file = argv[i];
    if (replay && i + 1 < argc) options.replay = argv[++i];
    if (check_replay && i + 1 < argc) options.check_replay = argv[++i];
  }
  return options;
}

std::string file_from_start_folder(const char* file, const char* start_folder) {
  if (file[0] == '/' || start_folder == nullptr || start_folder[0] != '/') return file;
  std::string path = start_folder;
  // The path starts with '/' here, so back() has a character to read.
  if (path.back() != '/') path += '/';
  return path + file;
}

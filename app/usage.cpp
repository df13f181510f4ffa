/*
 * Works out the player's folder from values the caller hands in, and writes the help and version
 * texts to a stream the caller chooses. Nothing here reads the environment or keeps state; the
 * result of player_folder can go straight into print_usage, empty or not.
 */
#include "app/usage.h"

#include "build_settings.h"

namespace {

// The closing lines state the same folder rule as player_folder, so change both together.
constexpr char kUsage[] =
    "Usage: bramwick [-debug] [-nosound] [-window] [-scale N|fit] [-replay FILE]\n"
    "       bramwick -check-replay FILE\n"
    "       bramwick --help | -h | --version\n"
    "\n"
    "A snake game: steer with the arrow keys, P pauses, Esc ends a game.\n"
    "Options must be written exactly so; other arguments are ignored.\n"
    "  -debug              write a log to Data/Debug.txt\n"
    "  -nosound            play without sound\n"
    "  -window             play in a window instead of on the full screen\n"
    "  -scale N            enlarge the picture by the whole factor N (1 to 4)\n"
    "  -scale fit          fit the picture to the screen, filtered\n"
    "  -replay FILE        show the game recorded in FILE\n"
    "  -check-replay FILE  check the replay FILE without a display: exit 0\n"
    "                      when it is consistent, 1 otherwise\n"
    "  -h, --help          print this and exit\n"
    "  --version           print the version and exit\n"
    "A relative FILE is taken from the folder the command was started in.\n"
    "\n"
    "Files, in the Data folder of the folder the game runs in:\n"
    "  Data/bram.dat         the pictures, the tune and the font\n"
    "  Data/BramHS.dat       the high-score table\n"
    "  Data/Debug.txt        the log, with -debug\n"
    "  Data/LastGame.replay  the replay of the last game\n"
    "  Data/Replays/         the replays of the table's entries\n"
    "The installed bramwick command runs the game in the player's folder,\n"
    "$XDG_DATA_HOME/bramwick (by default ~/.local/share/bramwick).\n";

// The null test must come first, as path[0] would read through a null pointer; an empty path fails
// at its terminator.
bool is_absolute(const char* path) { return path != nullptr && path[0] == '/'; }

}  // namespace

std::string player_folder(const char* xdg_data_home, const char* home) {
  // A relative value is passed over, not reported: "data" with home "/home/ann" gives
  // "/home/ann/.local/share/bramwick".
  if (is_absolute(xdg_data_home)) return std::string(xdg_data_home) + "/bramwick";
  if (is_absolute(home)) return std::string(home) + "/.local/share/bramwick";
  return std::string();
}

void print_usage(std::FILE* out, const std::string& folder) {
  // Written with fputs, so a percent sign in the text would need no doubling.
  std::fputs(kUsage, out);
  if (!folder.empty()) std::fprintf(out, "Your player's folder: %s\n", folder.c_str());
}

void print_version(std::FILE* out) { std::fprintf(out, "bramwick %s\n", kVersion); }

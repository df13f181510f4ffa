// Saves the high-score table over and over. Run in a working folder with a
// Data/ subfolder:
//   save_loop_helper FOLDER          saves two whole tables in turn until
//                                    killed; the kill-during-save test reads
//                                    what the file holds after each kill
//   save_loop_helper FOLDER ROUNDS   saves them ROUNDS times and exits 0, or
//                                    at the first failed save with its result
//                                    code
//   save_loop_helper FOLDER ROUNDS PLAYER
//                                    saves the entries 0 .. ROUNDS - 1 of
//                                    PLAYER (a letter) one at a time, each
//                                    merged into the table on disk as a game
//                                    saves a new result; exits as above
// Writes one byte to standard output when the saving starts, so that a test's
// kills fall among the saves and not into the program's start-up; without
// ROUNDS, one more after every finished save.
#include <allegro.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "tests/scores/save_loop_tables.h"

namespace {

int save_round(HighScoreTable& table, long round, char player) {
  if (player != 0) return table.save_entry(save_loop_entry(player, static_cast<int>(round)));
  fill_save_loop_table(table, static_cast<int>(round % 2));
  return table.save_file();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4 || chdir(argv[1]) != 0 || (argc == 4 && argv[3][0] == 0)) {
    std::fprintf(stderr, "usage: save_loop_helper WORKING_FOLDER [ROUNDS [PLAYER]]\n");
    return 2;
  }
  long rounds = argc >= 3 ? std::strtol(argv[2], nullptr, 10) : -1;
  char player = argc == 4 ? argv[3][0] : 0;
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
  HighScoreTable table;
  if (write(STDOUT_FILENO, "s", 1) != 1) return 1;
  for (long round = 0; rounds < 0 || round < rounds; ++round) {
    int code = save_round(table, round, player);
    if (code != HS_FILE_OK) return code;
    if (rounds < 0 && write(STDOUT_FILENO, "+", 1) != 1) return 1;
  }
  return 0;
}

// Saves the high-score table over and over, alternating between two tables.
// Run in a working folder with a Data/ subfolder:
//   save_loop_helper FOLDER          saves until killed; the kill-during-save
//                                    test reads what the file holds after each
//                                    kill
//   save_loop_helper FOLDER ROUNDS   saves ROUNDS times and exits 0, or at the
//                                    first failed save with its result code
// Writes one byte to standard output when the saving starts, so that a test's
// kills fall among the saves and not into the program's start-up.
#include <allegro.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "tests/scores/save_loop_tables.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: save_loop_helper WORKING_FOLDER [ROUNDS]\n");
    return 2;
  }
  long rounds = argc == 3 ? std::strtol(argv[2], nullptr, 10) : -1;
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
  HighScoreTable table;
  if (write(STDOUT_FILENO, "s", 1) != 1) return 1;
  for (long round = 0; rounds < 0 || round < rounds; ++round) {
    fill_save_loop_table(table, static_cast<int>(round % 2));
    int code = table.save_file();
    if (code != HS_FILE_OK) return code;
  }
  return 0;
}

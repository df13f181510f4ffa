// Saves the high-score table over and over, alternating between two tables,
// until it is killed. Run in a working folder with a Data/ subfolder; the
// kill-during-save test reads what the file holds after each kill. Writes one
// byte to standard output when the saving starts, so that the test's kills
// fall among the saves and not into the program's start-up.
#include <allegro.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "tests/scores/save_loop_tables.h"

int main(int argc, char** argv) {
  if (argc != 2 || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: save_loop_helper WORKING_FOLDER\n");
    return 2;
  }
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
  HighScoreTable table;
  if (write(STDOUT_FILENO, "s", 1) != 1) return 1;
  for (int round = 0;; ++round) {
    fill_save_loop_table(table, round % 2);
    if (table.save_file() != HS_FILE_OK) return 1;
  }
}

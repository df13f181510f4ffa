#include "tests/scores/save_loop_tables.h"

#include <cstdio>
#include <cstring>

namespace {

void expected_entry(int which, int index, HighScoreEntry* entry) {
  std::memset(entry->name, 0, sizeof entry->name);
  std::snprintf(entry->name, sizeof entry->name, "%s %d", which == 0 ? "Alpha" : "Bravo-run", index);
  entry->score = (which == 0 ? 1000 : 7777) - index;
}

}  // namespace

void fill_save_loop_table(HighScoreTable& table, int which) {
  for (int i = 0; i < kHighScoreEntries; ++i) expected_entry(which, i, &table.entries[i]);
}

int which_save_loop_table(const HighScoreTable& table) {
  for (int which = 0; which < 2; ++which) {
    bool same = true;
    for (int i = 0; i < kHighScoreEntries && same; ++i) {
      HighScoreEntry entry;
      expected_entry(which, i, &entry);
      same = std::memcmp(entry.name, table.entries[i].name, kNameBytes) == 0 &&
             entry.score == table.entries[i].score;
    }
    if (same) return which;
  }
  return -1;
}

/*
 * Builds high-score data purely from numbers, so a reader can rebuild the record it expects and
 * compare it byte for byte. Filling a whole table and recognising one go through the same entry
 * builder. A single entry is checked by parsing its name back into player and round and building
 * it again. No state is kept between calls.
 */
#include "tests/scores/save_loop_tables.h"

#include <cstdio>
#include <cstring>

namespace {

// The rounds' scores are a walk through 0 .. kShuffle - 1 by steps of
// kStride, which visits every value once: kShuffle is prime.
constexpr int kShuffle = 100003;
constexpr int kStride = 7919;
constexpr int kPlayers = 26;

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

HighScoreEntry save_loop_entry(char player, int round) {
  HighScoreEntry entry;
  std::memset(entry.name, 0, sizeof entry.name);
  std::snprintf(entry.name, sizeof entry.name, "%c%d", player, round);
  // Round 13 gives 102947 % 100003 = 2944, so player 'B' scores 1 + 2944 * 26 + 1 = 76546. The
  // remainder modulo 26 keeps players 'A' to 'Z' apart.
  int shuffled = static_cast<int>((static_cast<long>(round) * kStride) % kShuffle);
  entry.score = 1 + shuffled * kPlayers + (player - 'A');
  return entry;
}

bool is_save_loop_entry(const HighScoreEntry& entry) {
  HighScoreTable blank;
  if (std::memcmp(entry.name, blank.entries[0].name, kNameBytes) == 0) return entry.score == 0;
  char player = 0;
  int round = -1;
  if (std::sscanf(entry.name, "%c%d", &player, &round) != 2 || round < 0) return false;
  HighScoreEntry expected = save_loop_entry(player, round);
  // Comparing all the name bytes rejects what sscanf lets through, such as text after the number.
  return std::memcmp(expected.name, entry.name, kNameBytes) == 0 && expected.score == entry.score;
}

#include "scores/highscore_table.h"

#include <cstring>

namespace {
constexpr char kBlankName[] = "              ";  // 14 spaces
}

HighScoreTable::HighScoreTable() { blank(); }

HighScoreTable::~HighScoreTable() { blank(); }

void HighScoreTable::blank() {
  for (HighScoreEntry& entry : entries) {
    std::memset(entry.name, 0, sizeof entry.name);
    std::memcpy(entry.name, kBlankName, sizeof kBlankName);
    entry.score = 0;
  }
  text_font = nullptr;
}

int HighScoreTable::place_of(int score) {
  // A missing or short file leaves the table in memory, which is then ranked.
  load_file();
  return rank_of(score);
}

int HighScoreTable::rank_of(int score) const {
  for (int i = 0; i < kHighScoreEntries; ++i) {
    if (entries[i].score <= score) return i;
  }
  return kNoPlace;
}

void HighScoreTable::insert(const HighScoreEntry& entry) {
  int place = rank_of(entry.score);
  if (place == kNoPlace) return;
  for (int j = kHighScoreEntries - 1; j > place; --j) entries[j] = entries[j - 1];
  entries[place] = entry;
}

void copy_name_text(const HighScoreEntry& entry, char out[kNameBytes]) {
  // A file may hold a name field with no NUL in it; the last byte is then
  // dropped rather than read past.
  std::size_t length = strnlen(entry.name, kNameBytes - 1);
  std::memcpy(out, entry.name, length);
  out[length] = '\0';
}

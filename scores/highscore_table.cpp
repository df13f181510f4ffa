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

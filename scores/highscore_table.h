// The ten best results, in memory and in Data/BramHS.dat.
#pragma once

#include <cstdint>

struct TrueTypeFont;

constexpr int kHighScoreEntries = 10;
constexpr int kNameBytes = 16;

struct HighScoreEntry {
  char name[kNameBytes];  // NUL-terminated text of at most 15 characters
  int32_t score;
};

class HighScoreTable {
 public:
  // Ten blank entries (14 spaces, score 0), no font.
  HighScoreTable();
  // Blanks the entries again and forgets the font.
  ~HighScoreTable();

  TrueTypeFont* text_font = nullptr;  // shared, not owned; set at start-up
  HighScoreEntry entries[kHighScoreEntries];  // best first

 private:
  void blank();
};

extern HighScoreTable highscore_table;

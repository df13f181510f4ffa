// The high-score table on a full screen until SPACE: the "Highscores" row of
// the main menu, and the end of every game. The drawing itself is
// HighScoreTable::show.
#pragma once

#include <functional>

struct HighScoreEntry;

// Loads the file, shows the table without a new entry, drops every key but
// SPACE, then clears the picture. Always MENU_REDRAW.
int show_highscores();

// What the program does with a new entry once the table took it (saved or
// not), before the table waits for SPACE: the entry as typed.
using TakenEntry = std::function<void(const HighScoreEntry& entry)>;

// The end of a game: finds the score's place (reloading the file) and logs
// it; a place in the table opens the screen, with name entry for a score
// other than 0 (then `taken`, when given, gets the entry), then waits for
// SPACE and clears the picture.
void pass_to_highscores(int score, const TakenEntry& taken = nullptr);

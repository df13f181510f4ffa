// What the save loop writes: two whole tables in turn, which differ in every
// record, so that a file mixing them is told apart from either; or one new
// entry after another for a player, each merged into the table on disk.
#pragma once

#include "diag/codes.h"
#include "scores/highscore_table.h"

// Fills `table` with table `which` (0 or 1).
void fill_save_loop_table(HighScoreTable& table, int which);
// 0 or 1 when `table` holds exactly that table, -1 otherwise.
int which_save_loop_table(const HighScoreTable& table);

// Entry `round` of `player` (a letter): named after both, with a score no
// other round of any player has, the scores of one player going up and down
// in a fixed shuffle so that the best ones come at every stage of the run.
HighScoreEntry save_loop_entry(char player, int round);
// True when `entry` is some save_loop_entry or a blank entry (14 spaces, 0).
bool is_save_loop_entry(const HighScoreEntry& entry);

// The two tables the save loop writes in turn; they differ in every record,
// so a file mixing them is told apart from either.
#pragma once

#include "diag/codes.h"
#include "scores/highscore_table.h"

// Fills `table` with table `which` (0 or 1).
void fill_save_loop_table(HighScoreTable& table, int which);
// 0 or 1 when `table` holds exactly that table, -1 otherwise.
int which_save_loop_table(const HighScoreTable& table);

// The six objects that live for the whole run. C++ fixes the order of
// construction only within one file, so they are defined here together, in
// the order the game relies on: the board seeds rand() first, and at exit the
// sound bank's samples go before the log writes its finish banner.
#include "audio/sound_bank.h"
#include "diag/debug_log.h"
#include "game/board.h"
#include "scores/highscore_table.h"
#include "ui/menu.h"

GameBoard game_board;
Menu main_menu;
Menu options_menu;
HighScoreTable highscore_table;
DebugLog debug_log;
SoundBank sound_bank;

// The six objects that live for the whole run. C++ fixes the order of
// construction only within one file, so they are defined here together, in
// the order the game relies on: the board seeds rand() first, and at exit the
// sound bank's samples go before the log writes its finish banner.
#include <cstdlib>

#include "audio/sound_bank.h"
#include "diag/debug_log.h"
#include "game/board.h"
#include "platform/signals.h"
#include "scores/highscore_table.h"
#include "ui/menu.h"

// Registered before the six are built, so it runs after they are destroyed:
// a run that a signal ended ends by that signal only once the log has its
// finish banner.
static const int signal_ending_registered = std::atexit(end_by_caught_signal);

GameBoard game_board;
Menu main_menu;
Menu options_menu;
HighScoreTable highscore_table;
DebugLog debug_log;
SoundBank sound_bank;

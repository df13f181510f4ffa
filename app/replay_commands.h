// The two replay options: -check-replay, which plays a replay's game at once
// without drawing (and without a display), and -replay, which shows it in
// the real program at its recorded speed.
#pragma once

#include "game/replay.h"

// -check-replay FILE: reads the replay and checks it (a replay of
// Data/Replays/ must also match an entry of the table). Prints "score: N"
// and "steps: N" on stdout and returns 0 when it is consistent; prints one
// line naming the file and the fault on stderr and returns 1 otherwise, or
// when the file cannot be read. Starts the library without a display.
int check_replay_command(const char* path);

// -replay FILE, before the library starts: reads the replay into `out`.
// False, with one line naming the file and the fault on stderr, when it
// cannot be read.
bool read_replay_to_show(const char* path, Replay* out);

// -replay FILE, once the program is set up: plays the game on the screen at
// its recorded speed, with its log lines; the game-over box waits for Space.
// Esc ends the show early, P pauses it. The high-score table is never
// written. Returns the program's exit code: 0.
int show_replay(const Replay& replay);

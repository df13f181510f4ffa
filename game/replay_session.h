// Where a game's random draws and steering keys come from: in a game the C
// library and the keyboard, recorded as they are taken; during a replay the
// recorded ones, played back.
#pragma once

#include <cstdint>

#include "game/replay.h"

// Records the game about to start into `record` (emptied first) with the
// board's settings; until replay_stop, every draw, key and pause is added to
// it. A recording that would outgrow the bounds stops and is marked overflowed.
void replay_start_recording(Replay* record, int speed, int obstacles, int start_frame);
// Plays `source` from its first step: draws and keys come from it. With
// `shows_pauses`, a recorded P pauses as it did (the real program); without,
// nothing waits (the check).
void replay_start_playing(const Replay* source, bool shows_pauses);
// Back to unrecorded draws and keys; the record and the source are let go.
void replay_stop();
bool replay_playing();

// The game's random number, as std::rand() gives it: the library's own (and
// recorded), or the replay's next draw. A replay with no draw left gives a
// draw of its own and counts as ran short, so that no placement waits forever.
int game_random_draw();
// The scan code of the key this step takes, 0 for none: the keyboard's next
// key (recorded), or the replay's. A replay with no key left gives 0.
int next_steering_key();
// False only while a replay is checked: a P then does not wait.
bool replay_shows_pauses();
// Adds a pause between steps to the recording (nothing while playing).
void replay_note_pause(int after_step, int kind, int dropped);
// While playing: the log lines of the stalls recorded after `done_steps`
// steps, and their pauses when pauses are shown; none once the window is to
// close. Nothing otherwise.
void replay_before_step(int done_steps);
// While playing: the steps not taken yet are skipped, so the game ends now.
void replay_stop_early();
// While playing: every recorded step has been taken.
bool replay_finished();
// While playing: a draw or a key was asked for that the replay does not have.
bool replay_ran_short();
// While playing: the draws taken so far.
uint32_t replay_draws_taken();

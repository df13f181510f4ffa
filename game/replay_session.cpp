/*
 * Supplies the game's random draws and steering keys through one file-wide session, whose mode
 * decides what each call does. While recording, a value from the C library or the keyboard goes to
 * the game and a copy to the caller's Replay; while playing, the stored lists are handed out in
 * order, each through its own cursor. The session only borrows the Replay it is given, so that
 * object must stay alive until replay_stop or the next start.
 */
#include "game/replay_session.h"

#include <allegro.h>

#include <cstdlib>

#include "game/board.h"
#include "game/game_loop.h"
#include "platform/window_events.h"

namespace {

enum class Mode { off, recording, playing };

// Plain values only, so that the state is set before any constructor runs:
// the board draws its first bottle while it is constructed.
struct Session {
  Mode mode = Mode::off;
  Replay* record = nullptr;
  const Replay* source = nullptr;
  bool shows_pauses = true;
  uint32_t next_draw = 0;
  uint32_t next_key = 0;
  uint32_t next_pause = 0;
  bool ran_short = false;
  uint64_t spare = 0;  // the generator a replay with too few draws goes on with
};

Session session;

// The mark is set while the pointer still stands. With the mode off the game plays on unrecorded,
// and the lists keep what they hold.
void stop_overflowed_recording() {
  session.record->overflowed = true;
  session.mode = Mode::off;
  session.record = nullptr;
}

// The multiplication wraps at 64 bits, and the shift leaves the top 31, so the result is never
// negative. Each session begins from 0, which makes the spare draws the same on every playing.
int spare_draw() {
  session.spare = session.spare * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<int>(session.spare >> 33);
}

// readkey would wait on an empty buffer, hence the test first. Its high byte is the scan code.
int keyboard_key() {
  if (!keypressed()) return 0;
  return readkey() >> 8;
}

}  // namespace

void replay_start_recording(Replay* record, int speed, int obstacles, int start_frame) {
  *record = Replay();
  record->speed = speed;
  record->obstacles = obstacles;
  record->start_frame = start_frame;
  session = Session();
  session.mode = Mode::recording;
  session.record = record;
}

void replay_start_playing(const Replay* source, bool shows_pauses) {
  session = Session();
  session.mode = Mode::playing;
  session.source = source;
  session.shows_pauses = shows_pauses;
}

void replay_stop() { session = Session(); }

bool replay_playing() { return session.mode == Mode::playing; }

int game_random_draw() {
  if (session.mode == Mode::playing) {
    if (session.next_draw < session.source->draws.size())
      return static_cast<int>(session.source->draws[session.next_draw++]);
    session.ran_short = true;
    return spare_draw();
  }
  int draw = std::rand();
  if (session.mode == Mode::recording) {
    if (session.record->draws.size() >= kMaxReplayDraws)
      stop_overflowed_recording();
    else
      session.record->draws.push_back(static_cast<uint32_t>(draw));
  }
  return draw;
}

int next_steering_key() {
  if (session.mode == Mode::playing) {
    if (session.next_key < session.source->keys.size()) return session.source->keys[session.next_key++];
    session.ran_short = true;
    return 0;
  }
  int key = keyboard_key();
  if (session.mode == Mode::recording) {
    // A 0 is stored as well: the list needs an entry for every call, or later keys would be played
    // back too early.
    if (session.record->keys.size() >= kMaxReplaySteps)
      stop_overflowed_recording();
    else
      session.record->keys.push_back(static_cast<uint8_t>(key));
  }
  return key;
}

bool replay_shows_pauses() { return session.mode != Mode::playing || session.shows_pauses; }

void replay_note_pause(int after_step, int kind, int dropped) {
  if (session.mode != Mode::recording) return;
  if (session.record->pauses.size() >= kMaxReplayPauses) {
    stop_overflowed_recording();
    return;
  }
  session.record->pauses.push_back({static_cast<uint32_t>(after_step), kind, dropped});
}

void replay_before_step(int done_steps) {
  if (session.mode != Mode::playing) return;
  // The cursor expects ascending steps: with pauses after 3, 3 and 7, a call with 3 takes the
  // first two and leaves the third.
  const std::vector<ReplayPause>& pauses = session.source->pauses;
  // Once the window is to close, no pause is shown: each would be drawn
  // and dismissed in turn, and a file may hold 65,536 of them.
  while (session.next_pause < pauses.size() && !window_closing() &&
         pauses[session.next_pause].after_step <= static_cast<uint32_t>(done_steps)) {
    const ReplayPause& pause = pauses[session.next_pause++];
    if (pause.kind == kReplayStallPause) write_stall_line(pause.dropped);
    if (session.shows_pauses) game_board.pause();
  }
}

void replay_stop_early() {
  // Only the key cursor moves, which is what replay_finished looks at.
  if (session.mode == Mode::playing) session.next_key = static_cast<uint32_t>(session.source->keys.size());
}

bool replay_finished() {
  return session.mode == Mode::playing && session.next_key >= session.source->keys.size();
}

// Ask before replay_stop, which clears this and the draw count.
bool replay_ran_short() { return session.ran_short; }

uint32_t replay_draws_taken() { return session.next_draw; }

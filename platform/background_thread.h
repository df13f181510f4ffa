// The library's background thread, which reads the X server's input and
// feeds the sound card, taken over by one that sleeps until there is
// something to do: input from the server, a picture to send, or the sound
// card's next turn. The library's own looks a thousand times a second.
#pragma once

struct pollfd;

// Takes the library's threaded background manager over. Call before
// allegro_init; the library starts and stops the thread itself. False, and
// nothing changed, when the library was built without threads.
bool background_thread_install();

// True when the library runs its background work on this thread: the
// takeover happened and allegro_init started it.
bool background_thread_in_use();

// For a thread that has no X connection to sleep on: it comes round every
// millisecond, as the library's own does, so that no input waits.
void background_thread_look_often();

// Between true and false, every function the library registers is the
// sound driver's: call around install_sound. A sound driver known as such
// is what makes the thread come round unasked: every 10 ms until its pace
// is known (background_thread_pace_sound).
void background_thread_sound_starting(bool starting);

// The sound driver writes one fragment of `frames_per_fragment` frames a
// pass, played at `frames_per_second`: from here on its functions run when
// the next fragment is due, `fragments_ahead` fragments ahead of the sound's
// own time (that many, and the one playing, written at once when the pace
// sets off; then a fragment a fragment's time, a little faster so that a
// card's fast clock never leaves it dry; a full card takes nothing), however
// the device takes what it is given: a file receives the sound at its real
// rate. Their passes leave the input handler alone. A fragment or rate of 0:
// back to every 10 ms.
void background_thread_pace_sound(int frames_per_fragment, int frames_per_second, int fragments_ahead);

// The sound's pace sets off afresh now, its buffer filled at once: call when
// a sound starts, so that it starts no later than the next pass.
void background_thread_sound_now();

// True stops running the sound driver's functions (the card is fed nothing
// and the thread sleeps as long as with no sound); false runs them again.
// The driver's stalled card picks up where it was on the next pass.
void background_thread_pause_sound(bool paused);

// Asks for a pass of the background work now, as after a picture was drawn
// on the screen: the pass sends it to the server. Async-signal-safe.
void background_thread_nudge();

// More descriptors for the thread to wait on beside the X connection, and
// what it does with them, all on the thread itself: `fill` puts the
// descriptors to wait on into `into` (at most `room`) and returns how many;
// `serve` is called after every wait with them as the wait left them;
// `due_in_ms` says how long the wait may last at most for the reader's own
// timers (-1: no limit of its own). A reader adds no pass while its
// descriptors are quiet and no timer of its own is due.
struct BackgroundReader {
  int (*fill)(pollfd* into, int room);
  void (*serve)(const pollfd* descriptors, int count);
  int (*due_in_ms)();
};

// Adds `reader` (the same reader twice counts once). False when there is no
// room for one more. The thread waits on the new set from its next pass on.
bool background_thread_add_reader(const BackgroundReader& reader);

// Takes `reader` away; after the call returns the thread no longer calls it.
void background_thread_remove_reader(const BackgroundReader& reader);

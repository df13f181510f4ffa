// What the desktop asks of the game window: the close button and the input
// focus. The library reports both on its own thread, where the callbacks
// only raise atomic flags; the screens' loops look at the flags on the main
// thread and act there, so nothing is drawn or saved from the library's side.
#pragma once

#include <atomic>

struct WindowEvents {
  // Raised by the close button (or a signal that asks the game to end) and
  // never lowered: every loop leaves, and the main menu then ends the program
  // as "Exit Game" does.
  std::atomic<bool> close_requested{false};
  // Raised when the window loses the input focus; a running game takes it
  // down with focus_lost_since_asked and pauses.
  std::atomic<bool> focus_lost{false};
};

extern WindowEvents window_events;

// Installs the close button's callback; call after allegro_init. 0 on
// success, non-zero where the platform has no close button.
int install_close_button();
// Keeps the game running while the window is in the background and watches
// for lost focus. Setting a graphics mode drops the switch callbacks, so
// call after set_gfx_mode; calling again installs the watch once. 0 on
// success, non-zero when the driver cannot.
int install_focus_watch();

// Raises the close request, as the close button does, and wakes the screen
// that sleeps. Async-signal-safe:
// safe from a signal handler and from the library's threads.
void raise_close_request();
// True once the close request has been raised.
bool window_closing();
// True when the focus was lost since the last call; lowers the flag.
bool focus_lost_since_asked();

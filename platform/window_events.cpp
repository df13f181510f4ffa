#include "platform/window_events.h"

#include <allegro.h>

#include "platform/wake.h"

WindowEvents window_events;

// A signal handler may raise the request: only a lock-free atomic is safe there.
static_assert(std::atomic<bool>::is_always_lock_free, "the close request must be lock-free");

namespace {

// Library callbacks: called on the library's own thread, so they do nothing
// but raise a flag and wake the screen that sleeps.
void on_close_button() { raise_close_request(); }

void on_switch_out() {
  window_events.focus_lost = true;
  wake_signal();
}

}  // namespace

int install_close_button() { return set_close_button_callback(on_close_button); }

int install_focus_watch() {
  // The library's own answer to a switch away may be to stop the program
  // (timers, sound and all); the game pauses itself instead and the theme
  // plays on.
  if (set_display_switch_mode(SWITCH_BACKGROUND) != 0) return -1;
  remove_display_switch_callback(on_switch_out);
  return set_display_switch_callback(SWITCH_OUT, on_switch_out);
}

void raise_close_request() {
  window_events.close_requested.store(true);
  wake_signal();
}

bool window_closing() { return window_events.close_requested; }

bool focus_lost_since_asked() { return window_events.focus_lost.exchange(false); }

#include "platform/display_switch.h"

#include <allegro.h>

#include <atomic>

#include "diag/debug_log.h"
#include "platform/display.h"
#include "platform/window_events.h"
#include "platform/x_connection.h"

namespace {

std::atomic<bool> switching{false};
std::atomic<long long> switch_nanoseconds{0};

// The switch's own window events (a focus that goes and comes back) are
// taken in before the flag is lowered: they are no reason to pause a game.
void forget_focus_changes_of_the_switch() {
  x_connection_take_events();
  focus_lost_since_asked();
}

void log_switch(int result) {
  if (result == kDisplaySwitched) {
    debug_log.write_line(is_windowed_mode() ? "GRAPHICS:Display switched to window"
                                            : "GRAPHICS:Display switched to full screen",
                         -1);
  } else if (result == kDisplayKept) {
    debug_log.write_line("GRAPHICS:ERROR: Could not switch the display!", -1);
  } else {
    debug_log.write_line("GRAPHICS:ERROR: Display lost while switching!", -1);
  }
}

}  // namespace

void display_switch() {
  const auto start = std::chrono::steady_clock::now();
  switching = true;
  const int result = display_switch_window();
  // Setting a mode may drop the switch callbacks; the close button, the
  // keyboard and the timers stay as they were.
  install_focus_watch();
  forget_focus_changes_of_the_switch();
  switching = false;
  switch_nanoseconds +=
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  log_switch(result);
  // Nothing left to show the game on: it ends as the close button ends it.
  if (result == kDisplayLost) raise_close_request();
}

bool display_switch_under_way() { return switching.load(); }

std::chrono::steady_clock::duration display_switch_time() {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::nanoseconds(switch_nanoseconds.load()));
}

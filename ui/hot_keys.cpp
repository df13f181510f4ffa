#include "ui/hot_keys.h"

#include <allegro.h>

#include <atomic>

#include "audio/sound_bank.h"
#include "diag/debug_log.h"
#include "ui/background_thread.h"
#include "ui/display.h"
#include "ui/wake.h"
#include "ui/window_events.h"
#include "ui/x_connection.h"

namespace {

constexpr int kCarriageReturn = '\r';

int (*chained_callback)(int) = nullptr;
bool installed = false;

// Counted on the library's thread, done on the main thread.
std::atomic<int> silence_requests{0};
std::atomic<int> switch_requests{0};
std::atomic<bool> typing_name{false};

std::atomic<bool> switching{false};
std::atomic<long long> switch_nanoseconds{0};

bool alt_held() { return (key_shifts & KB_ALT_FLAG) != 0; }

int on_key(int key) {
  switch (hot_key_of(key, alt_held(), typing_name.load())) {
    case HotKey::kSilence:
      ++silence_requests;
      wake_signal();
      return 0;  // kept out of the buffer
    case HotKey::kSwitchDisplay:
      ++switch_requests;
      wake_signal();
      return 0;
    case HotKey::kNone:
      break;
  }
  const int filtered = filter_key(key);
  return chained_callback ? chained_callback(filtered) : filtered;
}

// A silenced tune costs what no sound costs: the voice stops where it is
// and the driver is no longer fed at all.
void turn_tune_over() {
  sound_bank.set_silenced(!sound_bank.silenced());
  background_thread_pause_sound(sound_bank.silenced());
  debug_log.write_line(sound_bank.silenced() ? "SOUND:Tune silenced" : "SOUND:Tune playing again", -1);
}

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

void switch_display() {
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

}  // namespace

HotKey hot_key_of(int key, bool alt, bool typing) {
  const int scancode = key >> 8;
  if (scancode == KEY_F11) return HotKey::kSwitchDisplay;
  if (alt && (scancode == KEY_ENTER || scancode == KEY_ENTER_PAD)) return HotKey::kSwitchDisplay;
  if (scancode == KEY_M && !typing) return HotKey::kSilence;
  return HotKey::kNone;
}

int filter_key(int key) {
  // Every screen (the menus, the editors, the name entry) asks for KEY_ENTER
  // alone; the keypad's key is the same key to the player.
  if ((key >> 8) == KEY_ENTER_PAD) return KEY_ENTER << 8 | kCarriageReturn;
  return key;
}

void hot_keys_install() {
  // Once only: a second chaining would put the filter behind itself.
  if (installed) return;
  chained_callback = keyboard_callback;
  keyboard_callback = on_key;
  wake_set_service(hot_keys_serve);
  installed = true;
}

void hot_keys_typing_name(bool typing) { typing_name = typing; }

void hot_keys_serve() {
  for (int n = silence_requests.exchange(0); n > 0; --n) turn_tune_over();
  for (int n = switch_requests.exchange(0); n > 0 && !window_closing(); --n) switch_display();
}

bool display_switch_under_way() { return switching.load(); }

std::chrono::steady_clock::duration display_switch_time() {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::nanoseconds(switch_nanoseconds.load()));
}

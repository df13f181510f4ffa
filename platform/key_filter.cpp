#include "platform/key_filter.h"

#include <allegro.h>

#include <atomic>

#include "platform/wake.h"
#include "platform/window_events.h"

namespace {

constexpr int kCarriageReturn = '\r';

int (*chained_callback)(int) = nullptr;
bool installed = false;
HotKeyAction silence_action = nullptr;
HotKeyAction switch_action = nullptr;

// Counted on the library's thread, done on the main thread.
std::atomic<int> silence_requests{0};
std::atomic<int> switch_requests{0};
std::atomic<bool> typing_name{false};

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

void run(HotKeyAction action) {
  if (action) action();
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

void key_filter_install(HotKeyAction silence, HotKeyAction switch_display) {
  silence_action = silence;
  switch_action = switch_display;
  // Once only: a second chaining would put the filter behind itself.
  if (installed) return;
  chained_callback = keyboard_callback;
  keyboard_callback = on_key;
  wake_set_service(key_filter_serve);
  installed = true;
}

void key_filter_typing_name(bool typing) { typing_name = typing; }

void key_filter_serve() {
  for (int n = silence_requests.exchange(0); n > 0; --n) run(silence_action);
  for (int n = switch_requests.exchange(0); n > 0 && !window_closing(); --n) run(switch_action);
}

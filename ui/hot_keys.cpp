#include "ui/hot_keys.h"

#include <allegro.h>

namespace {

constexpr int kCarriageReturn = '\r';

int (*chained_callback)(int) = nullptr;
bool installed = false;

int on_key(int key) {
  const int filtered = filter_key(key);
  return chained_callback ? chained_callback(filtered) : filtered;
}

}  // namespace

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
  installed = true;
}

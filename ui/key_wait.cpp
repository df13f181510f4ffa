/*
 * Polls the key buffer and matches on the scancode byte alone, whatever the character.
 */
#include "ui/key_wait.h"

#include <allegro.h>

#include "ui/window_events.h"

void wait_for_key(int scancode) {
  for (;;) {
    while (!keypressed()) {
      if (window_closing()) return;
    }
    if (((readkey() >> 8) & 0xff) == scancode) return;
  }
}

/*
 * Sleeps in wake_wait between looks at the key buffer and the window, testing both again after
 * each wake.
 */
#include "platform/key_wait.h"

#include <allegro.h>

#include "platform/wake.h"
#include "platform/window_events.h"

void wait_for_key_or_close() {
  while (!keypressed() && !window_closing()) wake_wait();
}

void wait_for_key(int scancode) {
  for (;;) {
    wait_for_key_or_close();
    if (window_closing()) return;
    // The scancode alone decides; the character in the low byte is ignored.
    if (((readkey() >> 8) & 0xff) == scancode) return;
  }
}

void drop_keys() {
  constexpr int kKeyBufferSize = 64;  // the library's key buffer
  for (int read = 0; read < kKeyBufferSize && keypressed(); ++read) readkey();
}

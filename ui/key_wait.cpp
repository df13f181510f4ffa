#include "ui/key_wait.h"

#include <allegro.h>

void wait_for_key(int scancode) {
  for (;;) {
    while (!keypressed()) {
    }
    if (((readkey() >> 8) & 0xff) == scancode) return;
  }
}

// Keys that mean the same on every screen, taken as the library hands them
// over and before any screen reads them: keypad Enter is Enter.
#pragma once

// What the filter makes of one key as the library announces it,
// (scancode << 8) | character: the key to put into the buffer.
int filter_key(int key);

// Puts the filter in front of the library's keyboard callback (the wake-up's,
// once wake_install ran). Call after install_keyboard; installing again
// changes nothing.
void hot_keys_install();

// Keys that mean the same on every screen, taken as the library hands them
// over and before any screen reads them: keypad Enter is Enter, M silences
// the tune and brings it back (except while a name is typed, where M is a
// letter), and F11 or Alt+Enter switch between the full screen and a window.
// M, F11 and Alt+Enter never reach the key buffer: no screen sees them. The
// library's thread only counts what they ask for; the main thread does it
// the next time it wakes in wake_wait, whatever screen sleeps there.
#pragma once

#include <chrono>

// What a key asks of every screen.
enum class HotKey {
  kNone,           // an ordinary key, for the screen
  kSilence,        // silence the tune, or bring it back
  kSwitchDisplay,  // full screen to window, or back
};

// The hot key that `key`, (scancode << 8) | character, is when Alt is held
// or not and while a name is typed or not.
HotKey hot_key_of(int key, bool alt_held, bool typing_name);

// What the filter makes of an ordinary key: the key to put into the buffer.
int filter_key(int key);

// Puts the filter in front of the library's keyboard callback (the wake-up's,
// once wake_install ran) and has wake_wait serve what the keys asked for.
// Call after install_keyboard; installing again changes nothing.
void hot_keys_install();

// Name entry says when keys are typed into a name (M is a letter there).
void hot_keys_typing_name(bool typing);

// Does what the hot keys asked for since the last call, on the calling (the
// main) thread; wake_wait calls it each time it wakes.
void hot_keys_serve();

// True while the display is being switched: the game's timer counts no step
// meanwhile. Safe from the library's threads.
bool display_switch_under_way();
// How long all the display switches so far took together; a running game
// adds what this grew by to its pause, not to its missed steps.
std::chrono::steady_clock::duration display_switch_time();

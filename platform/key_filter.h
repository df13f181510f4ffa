// Keys that mean the same on every screen, taken as the library hands them
// over and before any screen reads them: keypad Enter is Enter, M asks for
// the tune's silence (except while a name is typed, where M is a letter),
// and F11 or Alt+Enter ask for a switch between the full screen and a
// window. M, F11 and Alt+Enter never reach the key buffer: no screen sees
// them. The library's thread only counts what they ask for; the main thread
// runs the program's action for it the next time it wakes in wake_wait,
// whatever screen sleeps there.
#pragma once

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

// What the program does for a hot key, on the main thread.
using HotKeyAction = void (*)();

// Puts the filter in front of the library's keyboard callback (the wake-up's,
// once wake_install ran) and has wake_wait run `silence` and `switch_display`
// for what the keys asked. Call after install_keyboard; installing again
// only changes the actions.
void key_filter_install(HotKeyAction silence, HotKeyAction switch_display);

// Name entry says when keys are typed into a name (M is a letter there).
void key_filter_typing_name(bool typing);

// Runs the actions the hot keys asked for since the last call, on the
// calling (the main) thread; wake_wait calls it each time it wakes. A
// switch is not done once the window is to close.
void key_filter_serve();

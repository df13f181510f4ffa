// A switch between the full screen and a window at any moment, as F11 and
// Alt+Enter ask: the mode is set again and the same picture shown whole,
// and a running game counts the switch's time as a pause, not as missed
// steps.
#pragma once

#include <chrono>

// Switches the display (display_switch_window), puts the focus watch back,
// takes in the focus events the switch itself caused, and logs the result.
// A display lost on the way raises the close request. Main thread only.
void display_switch();

// True while the display is being switched: the game's timer counts no step
// meanwhile. Safe from the library's threads.
bool display_switch_under_way();
// How long all the display switches so far took together; a running game
// adds what this grew by to its pause, not to its missed steps.
std::chrono::steady_clock::duration display_switch_time();

// The library's timers on a thread of the game's own, which sleeps until
// the next installed timer is due and, while none is installed, until one
// is. The library's own timer thread wakes about 36 times a second whatever
// it has to time. The library's retrace count moves at its rate (70 a
// second here) as seen by whoever waits for it through rest or vsync; it is
// not ticked while nobody rests.
#pragma once

// Puts the game's timer driver at the head of the system driver's list of
// timer drivers, so that install_timer picks it (the library's own stay
// behind it). Call after allegro_init, before install_timer. False, and
// nothing changed, when the system driver has no list to put it in.
bool timer_thread_install();

// True when the library's timers run on the game's thread: install_timer
// took the game's driver.
bool timer_thread_in_use();

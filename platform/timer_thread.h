// The library's timers on a thread of the game's own, which sleeps until
// the next installed timer is due and, while none is installed, until one
// is; a screen asleep in wake_wait runs the timers due before it wakes, so
// that a tick wakes one thread, the one waiting for it. The library's own
// timer thread wakes about 36 times a second whatever it has to time. The
// library's retrace count moves at its rate (70 a second here) as seen by
// whoever waits for it through rest or vsync; it is not ticked while nobody
// rests.
#pragma once

#include <cstdint>

// Puts the game's timer driver at the head of the system driver's list of
// timer drivers, so that install_timer picks it (the library's own stay
// behind it). Call after allegro_init, before install_timer. False, and
// nothing changed, when the system driver has no list to put it in.
bool timer_thread_install();

// True when the library's timers run on the game's thread: install_timer
// took the game's driver.
bool timer_thread_in_use();

// For a thread about to sleep at most `longest_ns`: how long it should sleep
// instead, so as to wake when the next timer is due, with the game's thread
// left asleep for the timers due by then. The sleeper serves them: it calls
// timer_thread_sleep_end as soon as it wakes, for whatever reason. The
// timers' functions then run on it, under the lock they run under on the
// game's thread. Returns `longest_ns` and serves nothing when the game's
// driver is not in use or another thread already sleeps so.
int64_t timer_thread_sleep_begin(int64_t longest_ns);

// Runs, on the calling thread, the timers that fell due while it slept, and
// hands the next ones back to the game's thread. Does nothing for a thread
// that timer_thread_sleep_begin did not make a server.
void timer_thread_sleep_end();

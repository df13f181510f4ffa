// The one wake-up every waiting screen sleeps on. Keys, timer ticks and window
// events arrive on the library's threads (or in a signal handler); each of
// them signals here, and a screen with nothing to do sleeps in wake_wait
// instead of polling, so an idle game costs no CPU.
#pragma once

// Starts announcing keys: chains onto the library's keyboard callback, once
// (calling again changes nothing). Call after install_keyboard. Returns 0, or -1 when no wake-up could be
// made (the waits then return at once, as a polling loop would).
int wake_install();

// Wakes the screen that sleeps in wake_wait, or the next one to sleep there.
// Async-signal-safe: callable from the library's threads and from a signal
// handler. Keeps errno.
void wake_signal();

// Sleeps until wake_signal was called since the last wake_wait, at most about
// a second (a safety net: nothing that can change a screen fails to signal).
// A caller looks at what it waits for, calls wake_wait when that is not there
// yet, and looks again: a signal that came between the look and the sleep
// ends the sleep at once, so nothing is missed. Spurious returns are allowed.
// With the game's timer driver in use, the timers due meanwhile run on the
// calling thread, when they fall due (platform/timer_thread).
void wake_wait();

// As wake_wait, for a screen that does not look at the key buffer when it
// wakes (a running game takes its keys at its next step): a key wakes it
// once, with none of the short naps wake_wait takes after a key, so that a
// steered game wakes once a step and once a key. The keys that every screen
// serves (wake_set_service) are counted before their signal, so they are
// served at once all the same.
void wake_wait_not_for_keys();

// Has wake_wait (and wake_wait_not_for_keys) run `service` on its own thread each time it wakes, before it
// returns: the work that keys ask of every screen alike (ui/hot_keys).
void wake_set_service(void (*service)());

// The game's own answer to SIGTERM, SIGINT and SIGHUP: each raises the close
// request, so the game leaves as the close button makes it leave, and the
// process then ends by the signal it got, after the whole shut-down.
#pragma once

// Holds the three signals back and puts the game's handler in place. Call
// first thing in main: the library's start-up puts its own handlers in and
// its shut-down puts back those it found, so the game's stay to the end.
void hold_quit_signals();
// Puts the game's handler in place again over the library's (which shuts the
// library down inside the handler and may hang there) and lets the held
// signals through. Call right after allegro_init, whatever its result. A
// signal that was ignored when the program started stays ignored.
void take_quit_signals();

// Counts every time the process goes on after a stop (SIGCONT: Ctrl-Z and
// fg, a SIGSTOP and its SIGCONT), so that time spent stopped is told from
// time spent at work. Call once at start-up.
void count_continues();
// How many times the process went on after a stop since count_continues.
// Safe from any thread.
unsigned continues_so_far();

// From here until release_start_up_aborts, an abort ends the process with
// one line on standard error and exit code 1 rather than a core dump: the X
// library aborts when memory runs out inside it, and start-up has no other
// way to fail cleanly there. Call after allegro_init (which puts in a handler
// of its own that shuts the library down and dumps core).
void catch_start_up_aborts();
// Puts back the handler that catch_start_up_aborts found.
void release_start_up_aborts();

// The first of the three signals caught, or 0.
int caught_quit_signal();
// After a caught signal: restores that signal's default action and raises
// it, so that the parent sees the process end by it. Otherwise returns.
// Meant to run last of all the exit handlers.
void end_by_caught_signal();

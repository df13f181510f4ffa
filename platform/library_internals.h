// Every internal of the game library that the game touches, in one place,
// behind a fence on the library's version. Checked against Allegro 4.4.3
// (Debian 12's liballegro4.4 2:4.4.3.1). On an upgrade, re-check each entry
// below in the new library's sources, then move the fence.
//
// Each entry: the internal; where it is used; why; what to re-check.
//
// - `_bg_man_pthreads` (struct bg_manager), in background_thread.cpp.
//   Why: its methods are replaced before allegro_init, so that the library's
//   background thread (which reads the X server's input and feeds the sound
//   card, coming round every 10 ms) is the game's and sleeps until there is
//   work. Re-check: the struct's fields and their order; that allegro_init
//   still picks it through `_unix_bg_man` when built with threads.
// - `_unix_bg_man`, in background_thread.cpp (`background_thread_in_use`).
//   Why: after start-up it says which manager the library took. Re-check:
//   still set by the Unix system driver's init.
// - `_xwin`, `_xwin_handle_input`, `XLOCK`/`XUNLOCK`, in x_connection.cpp.
//   Why: a display switch's own focus events are taken in on the main thread
//   before a game looks at the focus again; the background thread looks for
//   events Xlib already holds (XEventsQueued under the lock) before it
//   sleeps on the descriptor. Re-check: `_xwin.display` is still the
//   library's connection; the input handler still runs the window callbacks.
// - `XOpenDisplay`, `XCloseDisplay` defined by the program, in
//   x_connection.cpp. Why: the library keeps its connection to itself; the
//   program's definitions stand in front of Xlib's (the linker exports them
//   because the library refers to them), so the background thread learns
//   the descriptor it sleeps on. Re-check: the library still opens its
//   display with XOpenDisplay; the program still exports both (a test checks).
// - `system_driver->timer_drivers`, `timer_driver`, `_DRIVER_INFO`,
//   `TIMER_DRIVER`, `retrace_count`, in timer_thread.cpp. Why: the game's
//   timer driver goes first in the list install_timer picks from, so that the
//   timers run on a thread that sleeps until one is due (the library's own
//   wakes 36 times a second). Re-check: the TIMER_DRIVER fields and their
//   order; that install_int_ex and remove_int still hand over to a driver's
//   own methods; that rest still waits for the retrace count.
// - `_pack_fdopen`, in descriptor_packfile.cpp. Why: the high-score table is
//   read and written through the packfile layer (its password) on a
//   descriptor held under a lock. Re-check: its signature; that closing the
//   packfile closes the descriptor.
//
// When a takeover does not happen (another build of the library, a
// library without threads, BRAMWICK_LIBRARY_THREADS=1), the library's own
// thread runs as it was built to, and one log line says so.
#pragma once

// The order matters: the library's own headers need allegro.h first.
// clang-format off
#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <allegro/platform/aintunix.h>
#include <xalleg.h>
// clang-format on

#if ALLEGRO_VERSION != 4 || ALLEGRO_SUB_VERSION != 4 || ALLEGRO_WIP_VERSION != 3
#error "the game replaces internals of Allegro 4.4.3: re-check platform/library_internals.h for this version"
#endif

// The manager the game fills in: a flag and seven methods.
static_assert(sizeof(struct bg_manager) == 8 * sizeof(void*), "Allegro's bg_manager changed its layout");
static_assert(offsetof(struct bg_manager, init) == sizeof(void*), "Allegro's bg_manager changed its layout");
static_assert(offsetof(struct bg_manager, interrupts_disabled) == 7 * sizeof(void*),
              "Allegro's bg_manager changed its layout");

// A library built without threads has no threaded manager: weak, so that
// such a build links and the game leaves its signal-based manager alone.
extern "C" struct bg_manager _bg_man_pthreads __attribute__((weak));

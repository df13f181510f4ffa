// The game's own background thread in place of the library's, and the check
// after start-up that the takeover happened. When it did not (another build
// of the library, one without threads, or BRAMWICK_LIBRARY_THREADS=1, which
// leaves the library's own threads alone to tell the takeover's faults from
// the game's), the library's own thread does the work as it was built to,
// and one log line says so. The internals involved: library_internals.h.
#pragma once

// Before allegro_init: puts the game's background thread in place unless
// the escape hatch is set, the library has no threaded manager, or the X
// connection could not be watched (the thread would then miss input).
void library_takeover_install();

// After allegro_init, before install_timer: beside the game's background
// thread, puts the game's timer driver first in the library's list.
void library_takeover_timer();

// After install_timer: checks that each takeover that was tried took effect
// (the manager in use is the game's; the X connection's descriptor is
// known) and falls back where one did not. Null when all is as it should
// be, which is a normal session; otherwise the one line for the log, which
// says what runs instead.
const char* library_takeover_check();

/*
 * Decides before allegro_init whether the game's background thread stands in for the library's,
 * and keeps the outcome in `takeover` for the two later steps. Install, timer and check run in
 * that order: the timer step acts on the first one's outcome, and the check turns both into a log
 * line or null.
 */
#include "platform/library_takeover.h"

#include <cstdlib>
#include <cstring>

#include "platform/background_thread.h"
#include "platform/timer_thread.h"
#include "platform/x_connection.h"

namespace {

enum class Takeover { kTried, kAskedNot, kNoThreads, kNoWatch };

Takeover takeover = Takeover::kAskedNot;
bool timer_tried = false;

bool library_threads_asked() {
  const char* value = std::getenv("BRAMWICK_LIBRARY_THREADS");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

void library_takeover_install() {
  if (library_threads_asked()) {
    takeover = Takeover::kAskedNot;
  } else if (!x_connection_watch_works()) {
    takeover = Takeover::kNoWatch;
  } else {
    // kTried says only that the manager was put in place; background_thread_in_use tells later
    // whether the library took it.
    takeover = background_thread_install() ? Takeover::kTried : Takeover::kNoThreads;
  }
}

void library_takeover_timer() {
  // Only beside the game's background thread: the escape hatch and every
  // fallback leave the library's threads, the timer's too, as they were.
  timer_tried = takeover == Takeover::kTried && background_thread_in_use() && timer_thread_install();
}

const char* library_takeover_check() {
  switch (takeover) {
    case Takeover::kAskedNot:
      return "SYSTEM:Library threads: the library's own (BRAMWICK_LIBRARY_THREADS=1)";
    case Takeover::kNoThreads:
      return "SYSTEM:Library threads: the library has no threaded manager, its own runs";
    case Takeover::kNoWatch:
      return "SYSTEM:Library threads: the X connection cannot be watched, the library's own thread runs";
    case Takeover::kTried:
      break;
  }
  if (!background_thread_in_use())
    return "SYSTEM:Library threads: the library did not take the game's thread, its own runs";
  // More than a report: without a descriptor to sleep on, the running thread is switched to
  // frequent looks here.
  if (x_connection_fd() < 0) {
    background_thread_look_often();
    return "SYSTEM:Library threads: the X connection is not known, the game's thread looks every millisecond";
  }
  // The background thread is known to be in use by now, so false here comes from
  // timer_thread_install itself.
  if (!timer_tried)
    return "SYSTEM:Library threads: the system driver lists no timer drivers, the library's timer runs";
  if (!timer_thread_in_use())
    return "SYSTEM:Library threads: the library did not take the game's timer driver, its own timer runs";
  return nullptr;
}

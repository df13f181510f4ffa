#include "platform/background_thread.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include "platform/library_internals.h"
#include "platform/monotonic_clock.h"
#include "platform/x_connection.h"

namespace {

// The X input handler sleeps until the server writes, or until Xlib holds
// an event that it took off the connection on another thread (looked at
// just before the sleep; a drawn picture nudges a pass at once). A running
// sound driver writes one fragment per pass, so its passes come when the
// card has room for the next fragment: at the fragment's pace, once the
// driver's fragment and rate are known, and every 10 ms until they are.
constexpr int kSleepsForEver = -1;
constexpr int kWithSoundSleepMs = 10;
// The sound's passes come this much faster than the fragments' own pace, so
// that a card whose clock runs a little fast never runs dry: a pass that
// finds the card full writes nothing.
constexpr int64_t kSoundPaceMargin = 200;  // one part in 200
constexpr int64_t kNanosecondsPerMs = 1000000;
// Never more often than the library's own thread, whatever the descriptors
// report (a connection closed under the poll reports at once, forever).
constexpr int kShortestPassMs = 1;
constexpr auto kShortestPass = std::chrono::milliseconds(kShortestPassMs);
constexpr int kMostFunctions = 16;
constexpr int kMostReaders = 4;
constexpr int kMostWatched = 64;

struct Manager {
  Manager();
  pthread_mutex_t lock;  // recursive: a function may disable interrupts itself
  pthread_cond_t enabled;
  int disabled = 0;
  bg_func functions[kMostFunctions] = {};
  bool is_sound[kMostFunctions] = {};  // registered while the sound started
  bool sound_starting = false;
  bool sound_paused = false;
  bool looks_often = false;  // no connection to sleep on: look as often as the library's own
  // The sound's pace: the time one fragment lasts (0: not known), how many
  // fragments the card's buffer takes beyond the one playing, and the
  // passes made since `sound_from`, the moment the pace was last set off.
  int64_t fragment_ns = 0;
  int fragments_ahead = 0;
  int64_t sound_from = 0;
  int64_t sound_passes = 0;
  bool sound_sets_off = true;  // the next pass sets the pace off afresh
  pthread_t thread{};
  bool running = false;
  std::atomic<bool> stopping{false};
  int nudge_pipe[2] = {-1, -1};
  // The readers, under their own lock, which their calls hold: a reader
  // taken away is never called after.
  pthread_mutex_t readers_lock = PTHREAD_MUTEX_INITIALIZER;
  BackgroundReader readers[kMostReaders] = {};
};

Manager::Manager() {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&lock, &attributes);
  pthread_mutexattr_destroy(&attributes);
  pthread_cond_init(&enabled, nullptr);
}

Manager manager;

// Call with the lock held.
bool runs(int slot) {
  return manager.functions[slot] != nullptr && !(manager.is_sound[slot] && manager.sound_paused);
}

// Call with the lock held.
bool sound_runs() {
  for (int slot = 0; slot < kMostFunctions; ++slot)
    if (manager.is_sound[slot] && runs(slot)) return true;
  return false;
}

// When the sound's next pass is due: the card's buffer kept full from the
// moment the pace set off, a fragment at a time. Call with the lock held.
int64_t next_sound_pass_ns() {
  if (manager.sound_sets_off) return 0;
  const int64_t owed = manager.sound_passes - manager.fragments_ahead;
  const int64_t period = manager.fragment_ns - manager.fragment_ns / kSoundPaceMargin;
  return owed <= 0 ? manager.sound_from : manager.sound_from + owed * period;
}

// The sleep's length, and whether it is the sound's: a pass that ends it
// then feeds the sound alone.
struct SleepLimit {
  int ms;
  bool sound;
};

SleepLimit sleep_limit() {
  pthread_mutex_lock(&manager.lock);
  const bool sound = sound_runs();
  const bool looks_often = manager.looks_often;
  const bool paced = manager.fragment_ns > 0;
  const int64_t due = next_sound_pass_ns();
  pthread_mutex_unlock(&manager.lock);
  if (looks_often) return {kShortestPassMs, false};
  if (!sound) return {kSleepsForEver, false};
  if (!paced) return {kWithSoundSleepMs, false};
  const int64_t wait = due - monotonic_ns();
  // Rounded up: a pass that came early would find nothing due and sleep again.
  return {wait <= 0 ? 0 : static_cast<int>((wait + kNanosecondsPerMs - 1) / kNanosecondsPerMs), true};
}

void drain_nudges() {
  char sink[64];
  while (read(manager.nudge_pipe[0], sink, sizeof sink) > 0) {
  }
}

bool same_reader(const BackgroundReader& a, const BackgroundReader& b) {
  return a.fill == b.fill && a.serve == b.serve && a.due_in_ms == b.due_in_ms;
}

// The wait's length: the thread's own, or shorter for a reader's timer.
// Call with the readers' lock held.
SleepLimit wait_limit() {
  SleepLimit limit = sleep_limit();
  for (const BackgroundReader& reader : manager.readers) {
    if (reader.due_in_ms == nullptr) continue;
    const int due = reader.due_in_ms();
    if (due >= 0 && (limit.ms == kSleepsForEver || due < limit.ms)) limit = {due, false};
  }
  return limit;
}

// Sleeps until there is work; false when only the sound's time came, so
// that the pass feeds the sound and leaves the rest (the input handler's
// round trip to the server) alone.
bool sleep_until_work() {
  pollfd watched[kMostWatched] = {{manager.nudge_pipe[0], POLLIN, 0}, {x_connection_fd(), POLLIN, 0}};
  int count = watched[1].fd >= 0 ? 2 : 1;
  pthread_mutex_lock(&manager.readers_lock);
  int firsts[kMostReaders] = {};
  int counts[kMostReaders] = {};
  for (int slot = 0; slot < kMostReaders; ++slot) {
    if (manager.readers[slot].fill == nullptr) continue;
    firsts[slot] = count;
    counts[slot] = manager.readers[slot].fill(watched + count, kMostWatched - count);
    count += counts[slot];
  }
  // An event Xlib already read would not make the descriptor readable.
  const SleepLimit limit = x_connection_events_queued() ? SleepLimit{0, false} : wait_limit();
  pthread_mutex_unlock(&manager.readers_lock);
  const int ready = poll(watched, count, limit.ms);
  drain_nudges();
  pthread_mutex_lock(&manager.readers_lock);
  for (int slot = 0; slot < kMostReaders; ++slot) {
    if (manager.readers[slot].serve != nullptr)
      manager.readers[slot].serve(watched + firsts[slot], counts[slot]);
  }
  pthread_mutex_unlock(&manager.readers_lock);
  return !(ready == 0 && limit.sound);
}

// Call with the lock held. True when the sound's pass is due now; counts it.
bool sound_pass_due() {
  if (manager.fragment_ns <= 0) return true;  // no pace known: every pass
  const int64_t now = monotonic_ns();
  // Set off afresh at the start, after a pause, and after a stall longer
  // than the card's buffer (the passes it missed are not made up in a burst).
  const int64_t late = now - next_sound_pass_ns();
  if (manager.sound_sets_off || late > (manager.fragments_ahead + 1) * manager.fragment_ns) {
    manager.sound_sets_off = false;
    manager.sound_from = now;
    manager.sound_passes = 0;
  } else if (late < 0) {
    return false;
  }
  ++manager.sound_passes;
  return true;
}

void run_functions(bool everything) {
  pthread_mutex_lock(&manager.lock);
  while (manager.disabled > 0) pthread_cond_wait(&manager.enabled, &manager.lock);
  const bool sound = sound_runs();
  // The card's buffer is filled a fragment a pass until it is full.
  for (int fragment = 0; fragment <= manager.fragments_ahead; ++fragment) {
    const bool feed = sound && sound_pass_due();
    for (int slot = 0; slot < kMostFunctions; ++slot) {
      if (runs(slot) && (manager.is_sound[slot] ? feed : everything && fragment == 0))
        manager.functions[slot](1);
    }
    if (!feed) break;
  }
  pthread_mutex_unlock(&manager.lock);
}

void block_all_signals() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

void* background_loop(void*) {
  block_all_signals();  // signals belong to the main thread
  auto last_pass = std::chrono::steady_clock::now() - kShortestPass;
  while (!manager.stopping.load()) {
    const bool everything = sleep_until_work();
    const auto due = last_pass + kShortestPass;
    auto now = std::chrono::steady_clock::now();
    if (now < due) {
      timespec pause{0, static_cast<long>(std::chrono::nanoseconds(due - now).count())};
      nanosleep(&pause, nullptr);
      now = std::chrono::steady_clock::now();
    }
    last_pass = now;
    if (!manager.stopping.load()) run_functions(everything);
  }
  return nullptr;
}

int start() {
  if (manager.nudge_pipe[0] < 0 && pipe2(manager.nudge_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
  manager.stopping = false;
  if (pthread_create(&manager.thread, nullptr, background_loop, nullptr) != 0) return -1;
  manager.running = true;
  return 0;
}

void stop() {
  if (!manager.running) return;
  manager.stopping = true;
  background_thread_nudge();
  pthread_join(manager.thread, nullptr);
  manager.running = false;
  pthread_mutex_lock(&manager.lock);
  for (bg_func& function : manager.functions) function = nullptr;
  for (bool& sound : manager.is_sound) sound = false;
  pthread_mutex_unlock(&manager.lock);
}

int register_function(bg_func function) {
  pthread_mutex_lock(&manager.lock);
  int result = -1;
  for (int slot = 0; slot < kMostFunctions; ++slot) {
    if (manager.functions[slot] == nullptr) {
      manager.functions[slot] = function;
      manager.is_sound[slot] = manager.sound_starting;
      result = 0;
      break;
    }
  }
  pthread_mutex_unlock(&manager.lock);
  background_thread_nudge();
  return result;
}

int unregister_function(bg_func function) {
  pthread_mutex_lock(&manager.lock);
  for (int slot = 0; slot < kMostFunctions; ++slot) {
    if (manager.functions[slot] == function) {
      manager.functions[slot] = nullptr;
      manager.is_sound[slot] = false;
    }
  }
  pthread_mutex_unlock(&manager.lock);
  return 0;
}

void enable_interrupts() {
  pthread_mutex_lock(&manager.lock);
  if (manager.disabled > 0 && --manager.disabled == 0) pthread_cond_broadcast(&manager.enabled);
  pthread_mutex_unlock(&manager.lock);
}

void disable_interrupts() {
  pthread_mutex_lock(&manager.lock);
  ++manager.disabled;
  pthread_mutex_unlock(&manager.lock);
}

int interrupts_disabled() {
  pthread_mutex_lock(&manager.lock);
  const int disabled = manager.disabled;
  pthread_mutex_unlock(&manager.lock);
  return disabled;
}

}  // namespace

bool background_thread_install() {
  if (&_bg_man_pthreads == nullptr) return false;  // a library built without threads
  // The library picks this manager when it runs threaded; its methods are
  // ours from here on, and the library's thread is never started.
  _bg_man_pthreads.init = start;
  _bg_man_pthreads.exit = stop;
  _bg_man_pthreads.register_func = register_function;
  _bg_man_pthreads.unregister_func = unregister_function;
  _bg_man_pthreads.enable_interrupts = enable_interrupts;
  _bg_man_pthreads.disable_interrupts = disable_interrupts;
  _bg_man_pthreads.interrupts_disabled = interrupts_disabled;
  return true;
}

bool background_thread_in_use() {
  return &_bg_man_pthreads != nullptr && _unix_bg_man == &_bg_man_pthreads &&
         _bg_man_pthreads.init == start && manager.running;
}

void background_thread_look_often() {
  pthread_mutex_lock(&manager.lock);
  manager.looks_often = true;
  pthread_mutex_unlock(&manager.lock);
  background_thread_nudge();
}

void background_thread_sound_starting(bool starting) {
  pthread_mutex_lock(&manager.lock);
  manager.sound_starting = starting;
  pthread_mutex_unlock(&manager.lock);
}

void background_thread_pause_sound(bool paused) {
  pthread_mutex_lock(&manager.lock);
  manager.sound_paused = paused;
  manager.sound_sets_off = true;  // the card ran dry meanwhile
  pthread_mutex_unlock(&manager.lock);
  background_thread_nudge();  // a sleep under way ends, and the next one has the new length
}

void background_thread_pace_sound(int frames_per_fragment, int frames_per_second, int fragments_ahead) {
  pthread_mutex_lock(&manager.lock);
  const bool known = frames_per_fragment > 0 && frames_per_second > 0;
  manager.fragment_ns = known ? int64_t{frames_per_fragment} * 1000000000 / frames_per_second : 0;
  manager.fragments_ahead = known && fragments_ahead > 0 ? fragments_ahead : 0;
  manager.sound_sets_off = true;
  pthread_mutex_unlock(&manager.lock);
  background_thread_nudge();
}

void background_thread_sound_now() {
  pthread_mutex_lock(&manager.lock);
  manager.sound_sets_off = true;
  pthread_mutex_unlock(&manager.lock);
  background_thread_nudge();
}

void background_thread_nudge() {
  if (manager.nudge_pipe[1] < 0) return;
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t written = write(manager.nudge_pipe[1], &byte, 1);
  errno = saved;
}

bool background_thread_add_reader(const BackgroundReader& reader) {
  pthread_mutex_lock(&manager.readers_lock);
  int free_slot = -1;
  bool known = false;
  for (int slot = 0; slot < kMostReaders; ++slot) {
    known = known || same_reader(manager.readers[slot], reader);
    if (free_slot < 0 && manager.readers[slot].fill == nullptr) free_slot = slot;
  }
  if (!known && free_slot >= 0) manager.readers[free_slot] = reader;
  pthread_mutex_unlock(&manager.readers_lock);
  background_thread_nudge();  // the wait under way does not know the new descriptors
  return known || free_slot >= 0;
}

void background_thread_remove_reader(const BackgroundReader& reader) {
  background_thread_nudge();  // the wait under way holds no lock, but a serve may
  pthread_mutex_lock(&manager.readers_lock);
  for (BackgroundReader& slot : manager.readers) {
    if (same_reader(slot, reader)) slot = BackgroundReader{};
  }
  pthread_mutex_unlock(&manager.readers_lock);
}

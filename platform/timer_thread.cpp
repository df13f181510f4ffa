#include "platform/timer_thread.h"

#include <pthread.h>
#include <signal.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "platform/library_internals.h"
#include "platform/monotonic_clock.h"

namespace {

constexpr int kMostTimers = 32;
constexpr int kMostLibraryDrivers = 8;
// After a long stall (a machine that stopped the process) a timer is owed
// many calls; it gets at most this many in one pass and then starts afresh.
constexpr int kMostCatchUpCalls = 1000;
constexpr int64_t kNanosecondsPerSecond = 1000000000;
// The library's retrace count goes up this often when the screen's refresh
// rate is not known, as the X driver's never is.
constexpr int kRetracesPerSecondUnknown = 70;

struct Timer {
  void (*proc)() = nullptr;
  void (*param_proc)(void*) = nullptr;
  void* param = nullptr;
  long ticks = 0;     // the period, in the library's 1,193,181 units a second
  int64_t start = 0;  // steady nanoseconds the count starts from
  int64_t calls = 0;  // calls made since start
  bool used() const { return proc != nullptr || param_proc != nullptr; }
  // Counted from the start, so that no rounding adds up over a long game.
  int64_t due(int64_t call) const {
    return start + static_cast<int64_t>(static_cast<__int128>(call) * ticks * kNanosecondsPerSecond /
                                        TIMERS_PER_SECOND);
  }
};

// The thread sleeps in a read of a timerfd, not on a condition: whoever
// holds the lock can move its alarm, or take it away, without waking it.
// That is what lets a thread that sleeps in wake_wait serve the timers due
// before it wakes, and the game's thread sleep through them.
struct Clock {
  Clock();
  pthread_mutex_t lock;  // recursive: a timer's function may install or remove timers
  Timer timers[kMostTimers];
  pthread_t thread{};
  int alarm = -1;  // the timerfd the thread sleeps on
  bool running = false;
  bool stopping = false;
  // Steady nanoseconds by which the thread that sleeps as a server of the
  // timers (timer_thread_sleep_begin) will be awake, or -1: none sleeps so.
  int64_t server_awake_by = -1;
};

Clock::Clock() {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&lock, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

Clock clock_state;
thread_local bool serving = false;  // this thread sleeps as the timers' server

std::atomic<int64_t> retraces_from{0};  // steady nanoseconds the retrace count starts from

// Call with the lock held. Runs what is due; the next due time, or -1.
int64_t run_due_timers() {
  int64_t next = -1;
  for (Timer& timer : clock_state.timers) {
    int calls = 0;
    while (timer.used() && timer.due(timer.calls + 1) <= monotonic_ns()) {
      ++timer.calls;
      if (timer.proc)
        timer.proc();
      else
        timer.param_proc(timer.param);
      if (++calls == kMostCatchUpCalls) {
        timer.start = monotonic_ns();
        timer.calls = 0;
      }
    }
    if (!timer.used()) continue;
    const int64_t due = timer.due(timer.calls + 1);
    if (next < 0 || due < next) next = due;
  }
  return next;
}

// Call with the lock held. The next due time, or -1; runs nothing.
int64_t next_due() {
  int64_t next = -1;
  for (const Timer& timer : clock_state.timers) {
    if (!timer.used()) continue;
    const int64_t due = timer.due(timer.calls + 1);
    if (next < 0 || due < next) next = due;
  }
  return next;
}

// Call with the lock held. Sets the thread's alarm to `at` (steady
// nanoseconds), or takes it away for -1. Wakes nobody: the thread wakes
// when the alarm goes off, and a new setting forgets an old one gone off.
void set_alarm(int64_t at) {
  itimerspec setting{};
  if (at >= 0) {
    at = at > 0 ? at : 1;  // a zero setting would take the alarm away
    setting.it_value = {static_cast<time_t>(at / kNanosecondsPerSecond),
                        static_cast<long>(at % kNanosecondsPerSecond)};
  }
  timerfd_settime(clock_state.alarm, TFD_TIMER_ABSTIME, &setting, nullptr);
}

// Call with the lock held, after any change to the timers or the server.
// The thread is to wake for the next timer unless a server will be awake by
// then and run it.
void hand_out_next_timer() {
  const int64_t next = next_due();
  const bool server_runs_it = clock_state.server_awake_by >= 0 && next >= clock_state.server_awake_by;
  set_alarm(next >= 0 && !server_runs_it ? next : -1);
}

void* timer_loop(void*) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);  // signals belong to the main thread
  pthread_mutex_lock(&clock_state.lock);
  while (!clock_state.stopping) {
    run_due_timers();
    if (clock_state.stopping) break;
    hand_out_next_timer();
    pthread_mutex_unlock(&clock_state.lock);
    uint64_t gone_off = 0;
    [[maybe_unused]] ssize_t got = read(clock_state.alarm, &gone_off, sizeof gone_off);
    pthread_mutex_lock(&clock_state.lock);
  }
  pthread_mutex_unlock(&clock_state.lock);
  return nullptr;
}

// The retrace count as the time since the driver started says it should
// be. Kept up to date by every rest, which is how the library waits for it
// (vsync rests a millisecond at a time until it moves): a thread that ticked
// it 70 times a second would wake the process that often for nothing.
void bring_retrace_count_up() {
  const int rate = get_refresh_rate() > 0 ? get_refresh_rate() : kRetracesPerSecondUnknown;
  const int64_t retraces = (monotonic_ns() - retraces_from.load()) * rate / kNanosecondsPerSecond;
  retrace_count = static_cast<int>(retraces);
}

int start() {
  retraces_from = monotonic_ns();
  retrace_count = 0;
  clock_state.alarm = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  if (clock_state.alarm < 0) return -1;
  pthread_mutex_lock(&clock_state.lock);
  clock_state.stopping = false;
  clock_state.server_awake_by = -1;
  for (Timer& timer : clock_state.timers) timer = Timer{};
  pthread_mutex_unlock(&clock_state.lock);
  if (pthread_create(&clock_state.thread, nullptr, timer_loop, nullptr) != 0) {
    close(clock_state.alarm);
    clock_state.alarm = -1;
    return -1;
  }
  clock_state.running = true;
  return 0;
}

void stop() {
  if (!clock_state.running) return;
  pthread_mutex_lock(&clock_state.lock);
  clock_state.stopping = true;
  set_alarm(monotonic_ns());
  pthread_mutex_unlock(&clock_state.lock);
  pthread_join(clock_state.thread, nullptr);
  close(clock_state.alarm);
  clock_state.alarm = -1;
  clock_state.running = false;
}

// Installs or, for a timer already there, changes its period (the library's
// own does the same); counts from now either way.
int install(void (*proc)(), void (*param_proc)(void*), void* param, long ticks) {
  if (ticks <= 0) return -1;
  pthread_mutex_lock(&clock_state.lock);
  Timer* slot = nullptr;
  for (Timer& timer : clock_state.timers) {
    const bool same =
        timer.used() && timer.proc == proc && timer.param_proc == param_proc && timer.param == param;
    if (same || (!slot && !timer.used())) slot = &timer;
    if (same) break;
  }
  int result = -1;
  if (slot) {
    slot->proc = proc;
    slot->param_proc = param_proc;
    slot->param = param;
    slot->ticks = ticks;
    slot->start = monotonic_ns();
    slot->calls = 0;
    hand_out_next_timer();
    result = 0;
  }
  pthread_mutex_unlock(&clock_state.lock);
  return result;
}

// Under the lock, which a running timer's function holds: when it returns,
// the function is not running and will not run again.
void remove(void (*proc)(), void (*param_proc)(void*), void* param) {
  pthread_mutex_lock(&clock_state.lock);
  for (Timer& timer : clock_state.timers) {
    if (timer.used() && timer.proc == proc && timer.param_proc == param_proc && timer.param == param)
      timer = Timer{};
  }
  hand_out_next_timer();
  pthread_mutex_unlock(&clock_state.lock);
}

int install_int(void (*proc)(), long ticks) { return install(proc, nullptr, nullptr, ticks); }
void remove_int(void (*proc)()) { remove(proc, nullptr, nullptr); }
int install_param_int(void (*proc)(void*), void* param, long ticks) {
  return install(nullptr, proc, param, ticks);
}
void remove_param_int(void (*proc)(void*), void* param) { remove(nullptr, proc, param); }

void rest_for(unsigned int milliseconds, void (*callback)()) {
  const int64_t until = monotonic_ns() + static_cast<int64_t>(milliseconds) * 1000000;
  if (callback) {
    while (monotonic_ns() < until) {
      callback();
      bring_retrace_count_up();
    }
    return;
  }
  timespec pause{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000};
  while (nanosleep(&pause, &pause) != 0) {
  }
  bring_retrace_count_up();
}

TIMER_DRIVER driver = {AL_ID('B', 'R', 'M', 'T'),
                       "Bramwick timer",
                       "Sleeps until the next timer is due",
                       "Bramwick timer",
                       start,
                       stop,
                       install_int,
                       remove_int,
                       install_param_int,
                       remove_param_int,
                       nullptr,
                       nullptr,
                       rest_for};

_DRIVER_INFO* (*library_list)() = nullptr;
_DRIVER_INFO drivers[kMostLibraryDrivers + 2] = {};

_DRIVER_INFO* timer_drivers() {
  drivers[0] = {driver.id, &driver, TRUE};
  int count = 1;
  const _DRIVER_INFO* theirs = library_list ? library_list() : nullptr;
  for (; theirs && theirs->id != 0 && count <= kMostLibraryDrivers; ++theirs) drivers[count++] = *theirs;
  drivers[count] = {0, nullptr, 0};
  return drivers;
}

}  // namespace

bool timer_thread_install() {
  if (system_driver == nullptr) return false;
  if (system_driver->timer_drivers == timer_drivers) return true;
  library_list = system_driver->timer_drivers;
  system_driver->timer_drivers = timer_drivers;
  return true;
}

bool timer_thread_in_use() { return timer_driver == &driver && clock_state.running; }

int64_t timer_thread_sleep_begin(int64_t longest_ns) {
  if (!timer_thread_in_use()) return longest_ns;
  pthread_mutex_lock(&clock_state.lock);
  if (clock_state.server_awake_by >= 0 || clock_state.stopping) {
    pthread_mutex_unlock(&clock_state.lock);
    return longest_ns;
  }
  const int64_t now = monotonic_ns();
  const int64_t next = next_due();
  int64_t awake_by = now + longest_ns;
  if (next >= 0 && next < awake_by) awake_by = next;
  clock_state.server_awake_by = awake_by;
  serving = true;
  hand_out_next_timer();
  pthread_mutex_unlock(&clock_state.lock);
  return awake_by > now ? awake_by - now : 0;
}

void timer_thread_sleep_end() {
  if (!serving) return;
  pthread_mutex_lock(&clock_state.lock);
  serving = false;
  clock_state.server_awake_by = -1;
  run_due_timers();
  hand_out_next_timer();
  pthread_mutex_unlock(&clock_state.lock);
}

#include "platform/signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/window_events.h"

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, which may run on any thread that lets the signal in.
std::atomic<int> first_caught{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free atomics");
std::atomic<unsigned> continues{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "the handler may only touch lock-free atomics");

// A signal ignored when the game started (nohup, a shell's background job)
// stays ignored, as the one who started it asked.
sigset_t ignored_from_start;

void on_quit_signal(int number) {
  const int saved_errno = errno;  // the handler interrupts code that may be about to read it
  int none = 0;
  first_caught.compare_exchange_strong(none, number);
  raise_close_request();
  errno = saved_errno;
}

void on_continue(int) { ++continues; }

// The handler that catch_start_up_aborts replaced, for release_start_up_aborts.
struct sigaction abort_before_start_up;

void on_start_up_abort(int) {
  static const char kLine[] = "bramwick: start-up stopped inside a library (out of memory?)\n";
  const ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  static_cast<void>(written);  // nothing more can be done about a lost line
  _exit(1);
}

sigset_t quit_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : kQuitSignals) sigaddset(&set, number);
  return set;
}

void install_handlers() {
  struct sigaction handled = {};
  handled.sa_handler = on_quit_signal;
  handled.sa_mask = quit_signal_set();  // one handler at a time on a thread
  // The library's calls go on as if nothing happened; the loops look at the
  // close request.
  handled.sa_flags = SA_RESTART;
  struct sigaction ignored = {};
  ignored.sa_handler = SIG_IGN;
  for (int number : kQuitSignals)
    sigaction(number, sigismember(&ignored_from_start, number) ? &ignored : &handled, nullptr);
}

void note_ignored_signals() {
  sigemptyset(&ignored_from_start);
  for (int number : kQuitSignals) {
    struct sigaction current = {};
    if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
      sigaddset(&ignored_from_start, number);
  }
}

}  // namespace

void hold_quit_signals() {
  const sigset_t set = quit_signal_set();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  note_ignored_signals();
  install_handlers();
}

void take_quit_signals() {
  install_handlers();
  const sigset_t set = quit_signal_set();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void count_continues() {
  struct sigaction counted = {};
  counted.sa_handler = on_continue;
  counted.sa_flags = SA_RESTART;  // the calls a continue interrupts go on
  sigaction(SIGCONT, &counted, nullptr);
}

unsigned continues_so_far() { return continues.load(); }

void catch_start_up_aborts() {
  struct sigaction action = {};
  action.sa_handler = on_start_up_abort;
  sigaction(SIGABRT, &action, &abort_before_start_up);
}

void release_start_up_aborts() { sigaction(SIGABRT, &abort_before_start_up, nullptr); }

int caught_quit_signal() { return first_caught.load(); }

void end_by_caught_signal() {
  const int number = first_caught.load();
  if (number == 0) return;
  std::fflush(nullptr);  // the exit handlers run before the C library's own flush
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigaction(number, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, number);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(number);
}

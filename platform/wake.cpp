#include "platform/wake.h"

#include <allegro.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/monotonic_clock.h"
#include "platform/timer_thread.h"

namespace {

// A self-pipe: writing a byte is async-signal-safe, and poll sleeps on it.
int wake_pipe[2] = {-1, -1};

// The library announces a key to the callback a moment before it puts the
// key into the buffer, on its own thread. A screen woken by the announcement
// may look before the key is there; for a short while after a key it
// therefore sleeps in short naps rather than until the next signal.
constexpr int kKeyLandingMs = 50;
constexpr int kNapMs = 1;
constexpr int kSafetyNetMs = 1000;

std::atomic<long long> last_key_ms{-1000000};

int (*chained_callback)(int) = nullptr;
bool chained = false;
void (*wake_service)() = nullptr;

int on_key(int key) {
  last_key_ms = monotonic_ms();
  wake_signal();
  return chained_callback ? chained_callback(key) : key;
}

bool make_pipe() {
  if (wake_pipe[0] >= 0) return true;
  return pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) == 0;
}

void drain() {
  char sink[64];
  while (read(wake_pipe[0], sink, sizeof sink) > 0) {
  }
}

int sleep_limit_ms() { return monotonic_ms() - last_key_ms.load() < kKeyLandingMs ? kNapMs : kSafetyNetMs; }

void sleep_for_signal(int limit_ms) {
  if (wake_pipe[0] < 0) return;
  pollfd readable{wake_pipe[0], POLLIN, 0};
  // The timers due before the limit are served here when they fall due, so
  // that their ticks wake this thread alone; their signals are drained below.
  const int64_t sleep_ns = timer_thread_sleep_begin(static_cast<int64_t>(limit_ms) * 1000000);
  const timespec sleep_for{static_cast<time_t>(sleep_ns / 1000000000),
                           static_cast<long>(sleep_ns % 1000000000)};
  ppoll(&readable, 1, &sleep_for, nullptr);
  timer_thread_sleep_end();
  drain();
  if (wake_service) wake_service();
}

}  // namespace

int wake_install() {
  if (!make_pipe()) return -1;
  // Once only: with a filter in front of it (platform/key_filter), a second chaining
  // would chain the wake-up to the filter that calls it, a loop for ever.
  if (!chained) {
    chained_callback = keyboard_callback;
    keyboard_callback = on_key;
    chained = true;
  }
  return 0;
}

void wake_signal() {
  if (wake_pipe[1] < 0) return;
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a wake-up; nothing more to say.
  [[maybe_unused]] ssize_t written = write(wake_pipe[1], &byte, 1);
  errno = saved;
}

void wake_wait() { sleep_for_signal(sleep_limit_ms()); }

void wake_wait_not_for_keys() { sleep_for_signal(kSafetyNetMs); }

void wake_set_service(void (*service)()) { wake_service = service; }

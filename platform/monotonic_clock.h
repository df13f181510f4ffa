// The steady clock as plain numbers, for the arithmetic of the waits: the
// same clock as the timers' alarm (CLOCK_MONOTONIC) and std::steady_clock.
#pragma once

#include <time.h>

#include <cstdint>

inline int64_t monotonic_ns() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

inline int64_t monotonic_ms() { return monotonic_ns() / 1000000; }

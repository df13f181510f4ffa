// The benchmarks' clock for a program's own work: CPU time of the calling
// thread, without the time other processes on a shared machine take from it.
#pragma once

#include <time.h>

// CPU time of this thread in milliseconds.
inline double thread_cpu_ms() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// The game's timer driver: the library's install_int_ex and remove_int run
// on it, at the rate asked, and a removed timer is called no more.
#include "platform/timer_thread.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace {

using std::chrono::milliseconds;

std::atomic<int> calls{0};
void count_call() { ++calls; }

std::atomic<int> param_calls{0};
void count_param_call(void* param) { param_calls += *static_cast<int*>(param); }

// Counts the calls made on the thread that sleeps as the timers' server
// and those made elsewhere (the game's thread).
pthread_t server_thread;
std::atomic<int> calls_on_server{0};
std::atomic<int> calls_elsewhere{0};
void count_where_called() {
  if (pthread_equal(pthread_self(), server_thread))
    ++calls_on_server;
  else
    ++calls_elsewhere;
}

// Sleeps as the timers' server at most `longest_ns`, or until `wake_fd` is
// readable when it is not -1.
void sleep_as_server(int64_t longest_ns, int wake_fd = -1) {
  const int64_t sleep_ns = timer_thread_sleep_begin(longest_ns);
  const timespec sleep_for{static_cast<time_t>(sleep_ns / 1000000000),
                           static_cast<long>(sleep_ns % 1000000000)};
  pollfd readable{wake_fd, POLLIN, 0};
  ppoll(&readable, wake_fd >= 0 ? 1 : 0, &sleep_for, nullptr);
  timer_thread_sleep_end();
}

TEST(TimerThread, IsTheDriverTheLibraryPicked) { EXPECT_TRUE(timer_thread_in_use()); }

// The rate is checked loosely (a busy machine may be late); the exact pace
// is the business of bench/game/pace.py.
TEST(TimerThread, CallsAnInstalledTimerAtItsRateAndNotAfterItsRemoval) {
  calls = 0;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(install_int_ex(count_call, BPS_TO_TIMER(200)), 0);
  std::this_thread::sleep_for(milliseconds(500));
  remove_int(count_call);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int made = calls.load();
  EXPECT_GT(made, 0.5 * 200 * seconds);
  EXPECT_LE(made, 200 * seconds + 1) << "never more calls than periods gone by";
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(calls.load(), made);
}

TEST(TimerThread, AParamTimerGetsItsParam) {
  int weight = 3;
  param_calls = 0;
  ASSERT_EQ(install_param_int_ex(count_param_call, &weight, BPS_TO_TIMER(100)), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (param_calls.load() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(milliseconds(1));
  remove_param_int(count_param_call, &weight);
  EXPECT_GT(param_calls.load(), 0);
  EXPECT_EQ(param_calls.load() % 3, 0);
}

// A thread that sleeps as the server is woken by each tick and runs it: the
// game's thread leaves it alone, and no period is lost or run twice.
TEST(TimerThread, ASleepingServerRunsEachTickOnceAndAlone) {
  constexpr int kRate = 100;
  server_thread = pthread_self();
  calls_on_server = 0;
  calls_elsewhere = 0;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(install_int_ex(count_where_called, BPS_TO_TIMER(kRate)), 0);
  int wakes = 0;
  while (std::chrono::steady_clock::now() - start < milliseconds(1000)) {
    sleep_as_server(1000000000);
    ++wakes;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  remove_int(count_where_called);
  const int made = calls_on_server + calls_elsewhere;
  EXPECT_GE(made, static_cast<int>(kRate * seconds) - 1) << "a period went by with no call";
  EXPECT_LE(made, kRate * seconds + 1) << "never more calls than periods gone by";
  // Only between two sleeps, a few microseconds each time, may the game's
  // thread find a timer due; a busy machine may make that happen once or twice.
  EXPECT_LE(calls_elsewhere.load(), 3) << calls_on_server.load() << " calls on the server";
  EXPECT_LE(wakes, made + 2) << "the server wakes for the ticks, not more often";
  // A late wake serves two ticks at once; most come one a wake, on time.
  EXPECT_GE(wakes, made / 2) << "the server slept through the ticks";
}

// A timer installed while the server sleeps, due before it wakes, is run
// by the game's thread meanwhile.
TEST(TimerThread, ATimerDueBeforeTheServerWakesIsNotLeftWaiting) {
  server_thread = pthread_self();
  calls_on_server = 0;
  calls_elsewhere = 0;
  int wake_pipe[2];
  ASSERT_EQ(pipe(wake_pipe), 0);
  std::thread installer([&] {
    std::this_thread::sleep_for(milliseconds(50));
    install_int_ex(count_where_called, BPS_TO_TIMER(100));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (calls_elsewhere.load() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(milliseconds(1));
    const char byte = 1;
    [[maybe_unused]] ssize_t written = write(wake_pipe[1], &byte, 1);
  });
  const auto start = std::chrono::steady_clock::now();
  sleep_as_server(int64_t{10} * 1000000000, wake_pipe[0]);
  const auto slept = std::chrono::steady_clock::now() - start;
  installer.join();
  remove_int(count_where_called);
  close(wake_pipe[0]);
  close(wake_pipe[1]);
  EXPECT_GT(calls_elsewhere.load(), 0);
  EXPECT_LT(slept, std::chrono::seconds(5)) << "the timer waited for the server to wake";
}

// Installing a timer again changes its period rather than adding a second.
TEST(TimerThread, InstallingAgainChangesThePeriod) {
  calls = 0;
  ASSERT_EQ(install_int_ex(count_call, BPS_TO_TIMER(1)), 0);
  ASSERT_EQ(install_int_ex(count_call, BPS_TO_TIMER(1)), 0);
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(calls.load(), 0) << "one timer, a second away";
  ASSERT_EQ(install_int_ex(count_call, BPS_TO_TIMER(500)), 0);
  std::this_thread::sleep_for(milliseconds(100));
  remove_int(count_call);
  EXPECT_GT(calls.load(), 0);
}

// The library's vsync rests a millisecond at a time until the retrace
// count moves (setting a palette waits so): the count must move for whoever
// rests, at 70 a second.
TEST(TimerThread, TheRetraceCountMovesForWhoRests) {
  rest(1);
  const int before = retrace_count;
  const auto start = std::chrono::steady_clock::now();
  rest(200);
  const int moved = retrace_count - before;
  EXPECT_GE(moved, 10) << "70 a second";
  EXPECT_LE(moved, 70 * std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() + 1);
  const int last = retrace_count;
  int rests = 0;
  while (retrace_count == last && rests < 1000) {
    rest(1);
    ++rests;
  }
  EXPECT_NE(retrace_count, last) << "a wait for the next retrace never ends";
  EXPECT_LE(rests, 30) << "a retrace comes every 14 ms";
}

}  // namespace

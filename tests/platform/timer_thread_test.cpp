// The game's timer driver: the library's install_int_ex and remove_int run
// on it, at the rate asked, and a removed timer is called no more.
#include "platform/timer_thread.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using std::chrono::milliseconds;

std::atomic<int> calls{0};
void count_call() { ++calls; }

std::atomic<int> param_calls{0};
void count_param_call(void* param) { param_calls += *static_cast<int*>(param); }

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

// The background thread that replaces the library's: it runs what the
// library registers, when asked and when the server writes, and keeps off
// while the library holds interrupts disabled.
#include "ui/background_thread.h"

#include <allegro.h>
#include <allegro/platform/aintunix.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using std::chrono::milliseconds;

std::atomic<int> passes{0};

void count_pass(int) { ++passes; }

// True once `passes` went beyond `seen`, false after several seconds.
bool passes_after(int seen) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (passes.load() <= seen) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

class BackgroundThread : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(_unix_bg_man->register_func(count_pass), 0); }
  void TearDown() override { _unix_bg_man->unregister_func(count_pass); }
};

TEST_F(BackgroundThread, IsTheOneTheLibraryRuns) {
  EXPECT_EQ(_unix_bg_man, &_bg_man_pthreads);
  const int seen = passes.load();
  background_thread_nudge();
  EXPECT_TRUE(passes_after(seen));
}

TEST_F(BackgroundThread, RunsNothingWhileInterruptsAreDisabled) {
  _unix_bg_man->disable_interrupts();
  EXPECT_TRUE(_unix_bg_man->interrupts_disabled());
  std::this_thread::sleep_for(milliseconds(20));  // a pass under way ends
  const int seen = passes.load();
  for (int nudge = 0; nudge < 10; ++nudge) {
    background_thread_nudge();
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_EQ(passes.load(), seen);
  _unix_bg_man->enable_interrupts();
  EXPECT_FALSE(_unix_bg_man->interrupts_disabled());
  background_thread_nudge();
  EXPECT_TRUE(passes_after(seen));
}

TEST_F(BackgroundThread, AnUnregisteredFunctionRunsNoMore) {
  _unix_bg_man->unregister_func(count_pass);
  std::this_thread::sleep_for(milliseconds(20));
  const int seen = passes.load();
  background_thread_nudge();
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_EQ(passes.load(), seen);
}

}  // namespace

// The library started and shut down in a program of its own, as the game
// does, once with the game's background thread and once with the library's
// own (BRAMWICK_LIBRARY_THREADS=1). Each test runs in its own process (see
// CMakeLists.txt), since the takeover is made before the library starts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/background_thread.h"
#include "platform/library_internals.h"
#include "platform/library_takeover.h"
#include "platform/timer_thread.h"
#include "platform/x_connection.h"

namespace {

std::atomic<int> passes{0};
void count_pass(int) { ++passes; }

TEST(LibraryStart, TheConnectionIsLearnedAtStartAndForgottenAtClose) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  EXPECT_EQ(x_connection_fd(), -1);
  library_takeover_install();
  ASSERT_EQ(allegro_init(), 0);
  ASSERT_NE(_xwin.display, nullptr);
  EXPECT_EQ(x_connection_fd(), ConnectionNumber(_xwin.display));
  EXPECT_TRUE(background_thread_in_use());
  library_takeover_timer();
  ASSERT_EQ(install_timer(), 0);
  EXPECT_TRUE(timer_thread_in_use());
  EXPECT_EQ(library_takeover_check(), nullptr);
  allegro_exit();
  EXPECT_EQ(x_connection_fd(), -1);
}

TEST(LibraryStart, TheEscapeHatchLeavesTheLibrarysOwnThreadAtWork) {
  setenv("BRAMWICK_LIBRARY_THREADS", "1", 1);
  library_takeover_install();
  ASSERT_EQ(allegro_init(), 0);
  EXPECT_FALSE(background_thread_in_use());
  library_takeover_timer();
  ASSERT_EQ(install_timer(), 0);
  EXPECT_FALSE(timer_thread_in_use()) << "the escape hatch leaves the library's timer too";
  const char* line = library_takeover_check();
  ASSERT_NE(line, nullptr);
  EXPECT_NE(std::string(line).find("BRAMWICK_LIBRARY_THREADS=1"), std::string::npos) << line;
  // The library's own thread comes round every 10 ms, unasked; the game's
  // sleeps until asked.
  ASSERT_EQ(_unix_bg_man->register_func(count_pass), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  _unix_bg_man->unregister_func(count_pass);
  EXPECT_GT(passes.load(), 10);
  allegro_exit();
}

}  // namespace

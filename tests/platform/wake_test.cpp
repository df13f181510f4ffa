// The wake-up the waiting screens sleep on, and the key waits built on it.
#include "platform/wake.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/key_wait.h"
#include "platform/window_events.h"

namespace {

using std::chrono::milliseconds;

// Runs `arrive` on another thread after a moment, as the library's threads
// deliver keys, ticks and window events.
class Later {
 public:
  template <typename F>
  explicit Later(F arrive)
      : thread_([arrive] {
          std::this_thread::sleep_for(milliseconds(100));
          arrive();
        }) {}
  ~Later() { thread_.join(); }

 private:
  std::thread thread_;
};

void forget_earlier_signals() {
  wake_signal();
  wake_wait();
}

TEST(Wake, SleepsUntilSignalled) {
  forget_earlier_signals();
  std::atomic<bool> arrived{false};
  int sleeps = 0;
  {
    Later later([&] {
      arrived = true;
      wake_signal();
    });
    while (!arrived) {
      wake_wait();
      ++sleeps;
    }
  }
  // One sleep ends with the signal; a busy wait would have gone round
  // thousands of times. A very slow machine may see the safety net once.
  EXPECT_LE(sleeps, 3);
}

TEST(Wake, ASignalBeforeTheSleepEndsItAtOnce) {
  forget_earlier_signals();
  wake_signal();
  const auto start = std::chrono::steady_clock::now();
  wake_wait();
  // Far below the safety net's second: the signal was not lost.
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(500));
}

TEST(Wake, InstallingTwiceKeepsOneCallback) {
  ASSERT_EQ(wake_install(), 0);
  int (*installed)(int) = keyboard_callback;
  ASSERT_EQ(wake_install(), 0);
  EXPECT_EQ(keyboard_callback, installed);
  clear_keybuf();
  simulate_keypress(KEY_A << 8 | 'a');  // would recurse for ever if chained to itself
  EXPECT_EQ(readkey() >> 8, KEY_A);
}

// A running game takes its keys at its next step: after a key, its wait
// sleeps until the next signal, not in the millisecond naps a screen that
// reads the key buffer takes while the key lands.
TEST(Wake, AWaitNotForKeysTakesNoNapsAfterAKey) {
  ASSERT_EQ(wake_install(), 0);
  clear_keybuf();
  simulate_keypress(KEY_A << 8 | 'a');  // a key landing: wake_wait would nap now
  forget_earlier_signals();
  std::atomic<bool> arrived{false};
  int sleeps = 0;
  {
    Later later([&] {
      arrived = true;
      wake_signal();
    });
    while (!arrived) {
      wake_wait_not_for_keys();
      ++sleeps;
    }
  }
  // Naps of a millisecond over the 100 ms before the signal would be dozens.
  EXPECT_LE(sleeps, 3);
  clear_keybuf();
}

TEST(KeyWait, AKeyFromAnotherThreadEndsTheWait) {
  clear_keybuf();
  forget_earlier_signals();
  std::atomic<std::chrono::steady_clock::time_point> pressed{};
  {
    Later later([&] {
      pressed = std::chrono::steady_clock::now();
      simulate_keypress(KEY_SPACE << 8 | ' ');
    });
    wait_for_key_or_close();
    // The key itself woke the wait, long before the safety net would have.
    EXPECT_LT(std::chrono::steady_clock::now() - pressed.load(), milliseconds(500));
  }
  ASSERT_TRUE(keypressed());
  EXPECT_EQ(readkey() >> 8, KEY_SPACE);
}

TEST(KeyWait, WaitingForOneKeyDropsTheOthersAsTheyCome) {
  clear_keybuf();
  {
    Later later([] {
      simulate_keypress(KEY_A << 8 | 'a');
      std::this_thread::sleep_for(milliseconds(50));
      simulate_keypress(KEY_SPACE << 8 | ' ');
      simulate_keypress(KEY_B << 8 | 'b');
    });
    wait_for_key(KEY_SPACE);
  }  // the typing is over: the B has arrived, before or after the wait ended
  // SPACE came after A; the B typed after it stays for the next screen.
  ASSERT_TRUE(keypressed());
  EXPECT_EQ(readkey() >> 8, KEY_B);
}

TEST(KeyWait, TheCloseButtonEndsTheWait) {
  clear_keybuf();
  {
    Later later([] {
      window_events.close_requested = true;
      wake_signal();
    });
    wait_for_key(KEY_SPACE);
  }
  EXPECT_TRUE(window_closing());
  window_events.close_requested = false;
}

}  // namespace

// The background thread that replaces the library's: it runs what the
// library registers, when asked and when the server writes, and keeps off
// while the library holds interrupts disabled.
#include "platform/background_thread.h"

#include <allegro.h>
#include <allegro/platform/aintunix.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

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

// With no sound to feed the thread sleeps until asked or until the server
// writes: an idle program is not woken by a poll of its own.
TEST_F(BackgroundThread, SleepsWithoutATimeoutWhenNoSoundRuns) {
  background_thread_nudge();
  std::this_thread::sleep_for(milliseconds(20));  // the nudged pass ends
  const int seen = passes.load();
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(passes.load(), seen);
}

std::atomic<int> sound_passes{0};

void count_sound_pass(int) { ++sound_passes; }

// True once `counter` went beyond `seen` under nudges, false after several seconds.
bool counted_after(const std::atomic<int>& counter, int seen) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (counter.load() <= seen) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    background_thread_nudge();
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

// The input handler goes on while the silenced tune's driver is left alone,
// and the driver runs again once the tune is back.
TEST_F(BackgroundThread, APausedSoundDriverIsSkippedAndTheRestRuns) {
  background_thread_sound_starting(true);
  ASSERT_EQ(_unix_bg_man->register_func(count_sound_pass), 0);
  background_thread_sound_starting(false);
  EXPECT_TRUE(counted_after(sound_passes, sound_passes.load()));

  background_thread_pause_sound(true);
  std::this_thread::sleep_for(milliseconds(20));  // a pass under way ends
  const int sound_seen = sound_passes.load();
  const int seen = passes.load();
  for (int nudge = 0; nudge < 10; ++nudge) {
    background_thread_nudge();
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_GT(passes.load(), seen);
  EXPECT_EQ(sound_passes.load(), sound_seen);

  background_thread_pause_sound(false);
  EXPECT_TRUE(counted_after(sound_passes, sound_seen));
  _unix_bg_man->unregister_func(count_sound_pass);
}

// Pausing the sound touches only what was registered while it started.
TEST_F(BackgroundThread, PausingTheSoundLeavesOtherFunctionsRunning) {
  background_thread_pause_sound(true);
  EXPECT_TRUE(counted_after(passes, passes.load()));
  background_thread_pause_sound(false);
}

// A sound driver fed at its fragments' pace: here 441 frames at 44100 a
// second, 10 ms a fragment, with two more fragments to the card's buffer.
class PacedSound : public BackgroundThread {
 protected:
  static constexpr int kFragmentFrames = 441;
  static constexpr int kRate = 44100;
  static constexpr int kAhead = 2;
  void SetUp() override {
    BackgroundThread::SetUp();
    background_thread_sound_starting(true);
    ASSERT_EQ(_unix_bg_man->register_func(count_sound_pass), 0);
    background_thread_sound_starting(false);
    background_thread_pace_sound(kFragmentFrames, kRate, kAhead);
  }
  void TearDown() override {
    background_thread_pace_sound(0, 0, 0);
    _unix_bg_man->unregister_func(count_sound_pass);
    BackgroundThread::TearDown();
  }
  // Sound passes over `wall` from the moment the pace sets off afresh.
  int sound_passes_over(milliseconds wall, bool nudging) {
    const int seen = sound_passes.load();
    background_thread_sound_now();
    const auto end = std::chrono::steady_clock::now() + wall;
    while (std::chrono::steady_clock::now() < end) {
      if (nudging) background_thread_nudge();
      std::this_thread::sleep_for(milliseconds(nudging ? 2 : 10));
    }
    return sound_passes.load() - seen;
  }
};

// The card's buffer at once, then a fragment each 10 ms: 3 + 50 in 500 ms
// (a little more, as the pace runs a little fast; a busy machine less).
TEST_F(PacedSound, TheDriverRunsOnceAFragmentsTime) {
  const int made = sound_passes_over(milliseconds(500), false);
  EXPECT_GE(made, 30);
  EXPECT_LE(made, kAhead + 1 + 52);
}

// A pass for a picture or for the server's input feeds no fragment early.
TEST_F(PacedSound, NudgesBringNoFragmentEarly) {
  const int seen = passes.load();
  const int made = sound_passes_over(milliseconds(500), true);
  EXPECT_GT(passes.load() - seen, 100) << "the nudges made passes";
  EXPECT_GE(made, 30);
  EXPECT_LE(made, kAhead + 1 + 52);
}

// A pass that only the sound's time woke runs the driver alone: the input
// handler's round trip to the server is no part of it.
TEST_F(PacedSound, TheSoundsOwnPassesLeaveTheOtherFunctionsAlone) {
  std::this_thread::sleep_for(milliseconds(20));
  const int seen = passes.load();
  const int made = sound_passes_over(milliseconds(300), false);
  EXPECT_GE(made, 15);
  EXPECT_LE(passes.load() - seen, 2) << "the sound_now nudge's pass, at most";
}

// A sound that starts is fed at once: the card's whole buffer in one pass.
// With fragments of 100 ms, three passes at the fragments' pace take 200 ms.
TEST_F(PacedSound, ASoundThatStartsFillsTheBufferAtOnce) {
  background_thread_pace_sound(10 * kFragmentFrames, kRate, kAhead);
  std::this_thread::sleep_for(milliseconds(20));
  const int seen = sound_passes.load();
  const auto start = std::chrono::steady_clock::now();
  background_thread_sound_now();
  while (sound_passes.load() < seen + kAhead + 1 &&
         std::chrono::steady_clock::now() - start < milliseconds(5000))
    std::this_thread::sleep_for(milliseconds(1));
  EXPECT_GE(sound_passes.load(), seen + kAhead + 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(100))
      << "sooner than the next fragment's time";
}

// A reader's pipe, waited on by the thread: what it read, and how often its
// wait was cut short by a timer of its own.
int reader_pipe[2] = {-1, -1};
std::atomic<int> bytes_read{0};
std::atomic<int> reader_due_ms{-1};

int fill_reader(pollfd* into, int room) {
  if (room < 1) return 0;
  into[0] = {reader_pipe[0], POLLIN, 0};
  return 1;
}

void serve_reader(const pollfd* descriptors, int count) {
  char byte;
  if (count == 1 && (descriptors[0].revents & POLLIN))
    while (read(reader_pipe[0], &byte, 1) == 1) ++bytes_read;
}

int reader_due() { return reader_due_ms.load(); }

const BackgroundReader kPipeReader{fill_reader, serve_reader, reader_due};

class BackgroundReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(reader_pipe, O_NONBLOCK), 0);
    bytes_read = 0;
    reader_due_ms = -1;
    ASSERT_TRUE(background_thread_add_reader(kPipeReader));
    ASSERT_EQ(_unix_bg_man->register_func(count_pass), 0);
  }
  void TearDown() override {
    _unix_bg_man->unregister_func(count_pass);
    background_thread_remove_reader(kPipeReader);
    close(reader_pipe[0]);
    close(reader_pipe[1]);
  }
};

// A byte written is read on the thread at once, with no nudge, and the
// thread's passes stay as they were while the pipe is quiet.
TEST_F(BackgroundReaders, AReadersDescriptorIsWaitedOnWithTheOthers) {
  for (int byte = 1; byte <= 3; ++byte) {
    ASSERT_EQ(write(reader_pipe[1], "x", 1), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (bytes_read.load() < byte && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(milliseconds(1));
    EXPECT_EQ(bytes_read.load(), byte);
  }
}

TEST_F(BackgroundReaders, AReadersTimerShortensTheWait) {
  std::this_thread::sleep_for(milliseconds(60));  // a long wait under way ends
  const int seen = passes.load();
  std::this_thread::sleep_for(milliseconds(300));
  const int without_timer = passes.load() - seen;
  reader_due_ms = 5;
  background_thread_nudge();
  std::this_thread::sleep_for(milliseconds(10));
  const int seen_again = passes.load();
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_GT(passes.load() - seen_again, 2 * without_timer + 10) << "without the timer: " << without_timer;
}

TEST_F(BackgroundReaders, AReaderTakenAwayIsCalledNoMore) {
  background_thread_remove_reader(kPipeReader);
  ASSERT_EQ(write(reader_pipe[1], "x", 1), 1);
  std::this_thread::sleep_for(milliseconds(150));
  EXPECT_EQ(bytes_read.load(), 0);
  EXPECT_TRUE(background_thread_add_reader(kPipeReader));
  EXPECT_TRUE(background_thread_add_reader(kPipeReader));  // once only, and still true
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (bytes_read.load() < 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(milliseconds(1));
  EXPECT_EQ(bytes_read.load(), 1);
}

}  // namespace

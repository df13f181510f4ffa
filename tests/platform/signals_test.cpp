// SIGTERM, SIGINT and SIGHUP raise the close request, as the close button
// does, and the process ends by the first of them once end_by_caught_signal
// runs. Each case runs in a child process of its own (a death test): the
// handlers and the caught signal stay for the life of a process.
#include "platform/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/window_events.h"

namespace {

// Exit codes by which a child says what went wrong before its end.
constexpr int kNoCloseRequest = 10;
constexpr int kOtherSignalKept = 11;
constexpr int kStillAlive = 12;
constexpr int kStandInHandlerRan = 13;
constexpr int kCloseRequestTooEarly = 14;

class QuitSignals : public ::testing::Test {
 protected:
  // The library's timer thread runs in this process: each child starts the
  // test program anew rather than forking it.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The test program has started the library, whose handlers are in place. The
// game holds the signals before the library starts and takes them after it,
// when the library's handler (which says "Shutting down Allegro" on standard
// error) is in place again; the game's says nothing.
TEST_F(QuitSignals, EachRaisesTheCloseRequestAndEndsTheProcessByItself) {
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(number));
    const int other = number == SIGTERM ? SIGHUP : SIGTERM;
    EXPECT_EXIT(
        {
          struct sigaction library_handlers[2];
          sigaction(number, nullptr, &library_handlers[0]);
          sigaction(other, nullptr, &library_handlers[1]);
          hold_quit_signals();
          sigaction(number, &library_handlers[0], nullptr);  // as allegro_init does
          sigaction(other, &library_handlers[1], nullptr);
          take_quit_signals();
          raise(number);
          if (!window_closing()) std::_Exit(kNoCloseRequest);
          raise(other);  // a later signal changes nothing
          if (caught_quit_signal() != number) std::_Exit(kOtherSignalKept);
          end_by_caught_signal();
          std::_Exit(kStillAlive);
        },
        ::testing::KilledBySignal(number), "^$");
  }
}

// A signal that arrives while the library starts (and has put its own
// handler in) waits, and reaches the game's handler once it is back.
TEST_F(QuitSignals, ASignalWhileTheLibraryStartsWaitsForTheGamesHandler) {
  EXPECT_EXIT(
      {
        hold_quit_signals();
        signal(SIGTERM, [](int) { std::_Exit(kStandInHandlerRan); });  // the library's, as it were
        raise(SIGTERM);
        if (window_closing()) std::_Exit(kCloseRequestTooEarly);
        take_quit_signals();
        if (!window_closing()) std::_Exit(kNoCloseRequest);
        end_by_caught_signal();
        std::_Exit(kStillAlive);
      },
      ::testing::KilledBySignal(SIGTERM), "^$");
}

// nohup, or a shell's background job, starts the game with a signal ignored.
TEST_F(QuitSignals, ASignalIgnoredAtTheStartStaysIgnored) {
  EXPECT_EXIT(
      {
        signal(SIGHUP, SIG_IGN);
        hold_quit_signals();
        take_quit_signals();
        raise(SIGHUP);
        if (window_closing()) std::_Exit(kCloseRequestTooEarly);
        end_by_caught_signal();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

TEST_F(QuitSignals, WithoutASignalTheEndChangesNothing) {
  EXPECT_EXIT(
      {
        hold_quit_signals();
        take_quit_signals();
        end_by_caught_signal();
        std::_Exit(window_closing() ? kCloseRequestTooEarly : 0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

// An abort inside a library during start-up (the X library's answer to
// memory running out) ends with one line and exit code 1; afterwards the
// handler found before is back.
TEST_F(QuitSignals, AnAbortDuringStartUpEndsWithOneLineAndExitCodeOne) {
  const struct rlimit no_core = {0, 0};
  EXPECT_EXIT(
      {
        catch_start_up_aborts();
        std::abort();
      },
      ::testing::ExitedWithCode(1), "^bramwick: start-up stopped inside a library \\(out of memory\\?\\)\n$");
  EXPECT_EXIT(
      {
        setrlimit(RLIMIT_CORE, &no_core);
        catch_start_up_aborts();
        release_start_up_aborts();
        std::abort();
      },
      ::testing::KilledBySignal(SIGABRT), "");
}

}  // namespace

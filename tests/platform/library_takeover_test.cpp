// The game's background thread in the library's place, as the game starts it.
#include "platform/library_takeover.h"

#include <gtest/gtest.h>

#include "platform/background_thread.h"
#include "platform/x_connection.h"

namespace {

TEST(LibraryTakeover, AfterStartUpTheGamesThreadRunsOnTheKnownConnection) {
  EXPECT_TRUE(x_connection_watch_works());
  EXPECT_TRUE(background_thread_in_use());
  EXPECT_GE(x_connection_fd(), 0);
  EXPECT_EQ(library_takeover_check(), nullptr) << "a normal start-up logs nothing of it";
}

}  // namespace

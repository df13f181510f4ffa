// The text background mode is shared by all fonts and starts at 0; this
// program holds nothing else, so the first call below is the process's first.
#include <gtest/gtest.h>

#include "ttf/ttf.h"

namespace {

TEST(TextModeTest, FirstCallReturnsZeroAndEachCallThePreviousMode) {
  EXPECT_EQ(ttf_text_mode(-1), 0);
  EXPECT_EQ(ttf_text_mode(0x1234), -1);
  EXPECT_EQ(ttf_text_mode(0), 0x1234);
  EXPECT_EQ(ttf_text_mode(-1), 0);
}

}  // namespace

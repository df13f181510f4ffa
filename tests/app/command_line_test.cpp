#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

CommandLine parse(std::vector<const char*> args) {
  args.insert(args.begin(), "bramwick");
  return parse_command_line(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, OnlyExactOptionsCount) {
  struct Case {
    std::vector<const char*> args;
    bool debug, sound;
  } cases[] = {
      {{}, false, true},
      {{"-debug"}, true, true},
      {{"-nosound"}, false, false},
      {{"-debug", "-nosound"}, true, false},
      {{"-nosound", "-debug"}, true, false},
      {{"-debug", "-debug"}, true, true},
      {{"-DEBUG", "-NoSound"}, false, true},
      {{"-debugx", "debug", "-nosound2", "--debug"}, false, true},
      {{"levels", "-debug", "x", "-nosound", "y"}, true, false},
  };
  for (const Case& c : cases) {
    CommandLine options = parse(c.args);
    EXPECT_EQ(options.debug, c.debug) << c.args.size();
    EXPECT_EQ(options.sound, c.sound) << c.args.size();
  }
}

}  // namespace

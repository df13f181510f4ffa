#include "tests/support/shell_quote.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// What the shell makes of `word` quoted: printf prints it back unchanged.
std::string through_the_shell(const std::string& word) {
  std::string command = "printf '%s' " + shell_quoted(word);
  std::FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

TEST(ShellQuoted, EveryWordComesThroughTheShellAsOneWordUnchanged) {
  for (const char* word : {"plain", "/tmp/with space/bramwick/tools/make_datafile.sh", "it's", "'", "$HOME *",
                           "a\\b", "\"quoted\"", "tab\there", ""}) {
    EXPECT_EQ(through_the_shell(word), word) << word;
  }
}

}  // namespace

/*
 * Checks the text the program prints about itself and the folder it works out for a player's
 * files. The folder cases pass both environment values in as arguments, so the test's own
 * environment plays no part. The printing functions write to a stream, which a helper captures in
 * memory for comparison.
 */
#include "app/usage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "build_settings.h"

namespace {

// What `print` writes to a stream, as text.
template <typename Print>
std::string printed(Print print) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  print(out);
  // The stream's text and size are settled only once it is flushed or closed, so the close comes
  // before the copy. The buffer comes from malloc and is the caller's to free.
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

TEST(Usage, PlayerFolderFollowsTheLaunchersRules) {
  struct Case {
    const char* xdg_data_home;
    const char* home;
    const char* folder;
  } cases[] = {
      {"/data", "/home/ann", "/data/bramwick"},
      {nullptr, "/home/ann", "/home/ann/.local/share/bramwick"},
      {"", "/home/ann", "/home/ann/.local/share/bramwick"},
      {"relative/data", "/home/ann", "/home/ann/.local/share/bramwick"},
      {nullptr, "relative", ""},
      {"", nullptr, ""},
  };
  // An empty or relative first value falls back to the home folder, and an empty result means
  // neither value was usable.
  for (const Case& c : cases) {
    EXPECT_EQ(player_folder(c.xdg_data_home, c.home), c.folder)
        << (c.xdg_data_home ? c.xdg_data_home : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

TEST(Usage, NamesEveryOptionTheFilesAndThePlayersFolder) {
  const std::string usage =
      printed([](std::FILE* out) { print_usage(out, "/home/ann/.local/share/bramwick"); });
  for (const char* text :
       {"-debug", "-nosound", "-window", "-scale N", "-scale fit", "-replay FILE", "-check-replay FILE",
        "--help", "--version", "Data/bram.dat", "Data/BramHS.dat", "Data/Debug.txt", "Data/LastGame.replay",
        "Data/Replays/", "$XDG_DATA_HOME/bramwick",
        "Your player's folder: /home/ann/.local/share/bramwick\n"}) {
    EXPECT_NE(usage.find(text), std::string::npos) << text;
  }
  // An empty folder must leave the whole line out.
  const std::string without = printed([](std::FILE* out) { print_usage(out, ""); });
  EXPECT_EQ(without.find("Your player's folder"), std::string::npos);
}

TEST(Usage, VersionIsTheProjects) {
  EXPECT_EQ(printed(print_version), std::string("bramwick ") + kVersion + "\n");
  EXPECT_STRNE(kVersion, "");
}

}  // namespace

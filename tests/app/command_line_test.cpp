/*
 * Checks how the command line turns into options and how a replay's file name is joined to the
 * folder the program was started in. The tests are tables: a row holds the arguments and the
 * fields expected from them, and a loop parses the row and compares. The parsing tests go through
 * one helper that puts a program name in front; the path test calls its function directly. The
 * rows share no state, so one can be added or moved without touching the others.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/picture_fit.h"

namespace {

// Takes the list by value, so the inserted program name does not reach the caller's row. The
// pointer array dies on return while the string literals live on, so the result may keep an
// argument's pointer but not the array's. Unlike main's argv, the array has no null pointer at its
// end: the parser has to go by the count.
CommandLine parse(std::vector<const char*> args) {
  args.insert(args.begin(), "bramwick");
  return parse_command_line(static_cast<int>(args.size()), args.data());
}

// Options match whole and in exact case, in any order, and other words are passed over: "levels
// -debug x -nosound y" still gives debug on and sound off. With no arguments sound is on.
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

namespace {

// A scale of 0 means none was taken. The last acceptable value wins, and a bad one leaves the
// earlier choice alone: 3 then 9 stays 3, while 3 after 2 gives 3.
TEST(CommandLine, WindowAndScaleTakeOnlyExactValues) {
  struct Case {
    std::vector<const char*> args;
    bool window;
    int scale;
    bool debug;
  } cases[] = {
      {{}, false, 0, false},
      {{"-window"}, true, 0, false},
      {{"-WINDOW", "-windowed", "window"}, false, 0, false},
      {{"-scale", "1"}, false, 1, false},
      {{"-scale", "4", "-window"}, true, 4, false},
      {{"-window", "-scale", "3"}, true, 3, false},
      {{"-scale", "2", "-scale", "3"}, false, 3, false},
      {{"-scale", "3", "-scale", "9"}, false, 3, false},
      {{"-scale", "fit"}, false, kScaleFit, false},
      {{"-scale", "fit", "-scale", "2"}, false, 2, false},
      {{"-scale", "2", "-scale", "fit"}, false, kScaleFit, false},
      {{"-scale", "Fit"}, false, 0, false},
      {{"-scale", "fit2"}, false, 0, false},
      {{"-scale", "0"}, false, 0, false},
      {{"-scale", "5"}, false, 0, false},
      {{"-scale", "22"}, false, 0, false},
      {{"-scale", "2x"}, false, 0, false},
      {{"-scale", ""}, false, 0, false},
      {{"-scale"}, false, 0, false},
      {{"-scale2"}, false, 0, false},
      {{"-SCALE", "2"}, false, 0, false},
      {{"2", "-scale"}, false, 0, false},
      // A -scale without a value does not swallow the option after it.
      {{"-scale", "-debug"}, false, 0, true},
  };
  for (const Case& c : cases) {
    CommandLine options = parse(c.args);
    std::string args;
    for (const char* a : c.args) args += std::string(a) + " ";
    EXPECT_EQ(options.window, c.window) << args;
    EXPECT_EQ(options.scale, c.scale) << args;
    EXPECT_EQ(options.debug, c.debug) << args;
  }
}

}  // namespace

namespace {

// Unlike -scale, these options take whatever follows: "-replay -check-replay" names a file called
// "-check-replay" and reports nothing missing. Only an option at the very end lacks its file, and
// missing_file then holds that option's name.
TEST(CommandLine, ReplayOptionsTakeTheNextArgumentAsTheirFile) {
  struct Case {
    std::vector<const char*> args;
    const char* replay;
    const char* check_replay;
    bool debug;
    // Rows that leave this out expect null, that is, no option without its file.
    const char* missing_file = nullptr;
  } cases[] = {
      {{}, nullptr, nullptr, false},
      {{"-replay", "Data/LastGame.replay"}, "Data/LastGame.replay", nullptr, false},
      {{"-check-replay", "a.replay", "-debug"}, nullptr, "a.replay", true},
      {{"-debug", "-replay", "a", "-replay", "b"}, "b", nullptr, true},
      // The file may look like an option; it is the file all the same.
      {{"-replay", "-debug"}, "-debug", nullptr, false},
      {{"-replay"}, nullptr, nullptr, false, "-replay"},
      {{"-check-replay"}, nullptr, nullptr, false, "-check-replay"},
      {{"-debug", "-replay", "a", "-check-replay"}, "a", nullptr, true, "-check-replay"},
      {{"-replay", "-check-replay"}, "-check-replay", nullptr, false},
      {{"-REPLAY", "a", "--replay", "b", "-replay=c", "-check"}, nullptr, nullptr, false},
      {{"-replay", "a", "-check-replay", "b"}, "a", "b", false},
  };
  for (const Case& c : cases) {
    CommandLine options = parse(c.args);
    std::string args;
    for (const char* a : c.args) args += std::string(a) + " ";
    // STREQ compares the text rather than the pointers, and takes null as equal only to null, so
    // an unset option differs from an empty name.
    EXPECT_STREQ(options.replay, c.replay) << args;
    EXPECT_STREQ(options.check_replay, c.check_replay) << args;
    EXPECT_EQ(options.debug, c.debug) << args;
    EXPECT_STREQ(options.missing_file, c.missing_file) << args;
  }
}

// The join adds a slash only where the folder does not end in one, and leaves ".." unresolved:
// "../a.replay" in "/" gives "/../a.replay". An absolute file, or a start folder that is null,
// empty or itself relative, leaves the name as given.
TEST(CommandLine, ARelativeFileIsTakenFromTheStartFolder) {
  struct Case {
    const char* file;
    const char* start_folder;
    const char* path;
  } cases[] = {
      {"LastGame.replay", "/home/ann/bugs", "/home/ann/bugs/LastGame.replay"},
      {"Data/Replays/a.replay", "/home/ann/", "/home/ann/Data/Replays/a.replay"},
      {"../a.replay", "/", "/../a.replay"},
      {"/tmp/a.replay", "/home/ann", "/tmp/a.replay"},
      {"a.replay", nullptr, "a.replay"},
      {"a.replay", "", "a.replay"},
      {"a.replay", "relative/folder", "a.replay"},
  };
  for (const Case& c : cases) {
    // A null folder is replaced in the message, since a null char pointer must not be streamed.
    EXPECT_EQ(file_from_start_folder(c.file, c.start_folder), c.path)
        << c.file << " in " << (c.start_folder ? c.start_folder : "(unset)");
  }
}

// The two flags are independent, so both can be set at once. A word taken as a replay's file is
// used up and no longer counts as an option.
TEST(CommandLine, HelpAndVersionCountAnywhereButAsAReplaysFile) {
  struct Case {
    std::vector<const char*> args;
    bool help;
    bool version;
  } cases[] = {
      {{}, false, false},
      {{"--help"}, true, false},
      {{"-h"}, true, false},
      {{"-debug", "-window", "-h"}, true, false},
      {{"--version"}, false, true},
      {{"--version", "--help"}, true, true},
      {{"-replay", "--help"}, false, false},
      {{"-check-replay", "--version"}, false, false},
      {{"-help", "--h", "-H", "--HELP", "-version", "--version=1", "-v"}, false, false},
  };
  for (const Case& c : cases) {
    CommandLine options = parse(c.args);
    std::string args;
    for (const char* a : c.args) args += std::string(a) + " ";
    EXPECT_EQ(options.help, c.help) << args;
    EXPECT_EQ(options.version, c.version) << args;
  }
}

}  // namespace

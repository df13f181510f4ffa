// Keeping replays: the last game's file, one replay per table entry in
// Data/Replays/ that leaves with its entry, and files that cannot be written
// or read, which are logged and never disturb anything else.
#include "app/replay_keeping.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/program_flow.h"
#include "diag/codes.h"
#include "diag/debug_log.h"
#include "game/board.h"
#include "game/game_loop.h"
#include "game/replay_file.h"
#include "game/replay_format.h"
#include "scores/highscore_screen.h"
#include "scores/highscore_table.h"
#include "tests/scores/score_test_support.h"
#include "tests/scores/screen_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

Replay game_of(int score) {
  Replay game;
  game.score = score;
  game.keys = {0, 84, 0};
  game.draws = {1, 2, 3, static_cast<uint32_t>(score)};
  return game;
}

HighScoreEntry entry_of(const char* name, int score) {
  HighScoreEntry entry{};
  std::strncpy(entry.name, name, kNameBytes - 1);
  entry.score = score;
  return entry;
}

std::vector<std::string> replay_files() {
  std::vector<std::string> names;
  DIR* folder = opendir(kTableReplaysFolder);
  if (!folder) return names;
  while (dirent* item = readdir(folder)) {
    if (item->d_name[0] != '.') names.push_back(item->d_name);
  }
  closedir(folder);
  return names;
}

// The (name, score) of every replay in Data/Replays/.
std::vector<std::string> kept_entries() {
  std::vector<std::string> kept;
  for (const std::string& file : replay_files()) {
    Replay replay;
    if (replay_load((std::string(kTableReplaysFolder) + "/" + file).c_str(), &replay) == nullptr)
      kept.push_back(std::string(replay.name) + " " + std::to_string(replay.score));
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

// The table file with the entries given, best first, the rest blank.
void save_table(const std::vector<HighScoreEntry>& entries) {
  HighScoreTable table;
  for (size_t i = 0; i < entries.size(); ++i) table.entries[i] = entries[i];
  ASSERT_EQ(table.save_file(), HS_FILE_OK);
}

class ReplayKeeping : public ::testing::Test {
 protected:
  TempWorkDir dir;
};

TEST_F(ReplayKeeping, TheLastGameIsSavedAndReadsBack) {
  keep_last_game(game_of(30));
  Replay back;
  ASSERT_EQ(replay_load(kLastGameReplayPath, &back), nullptr);
  EXPECT_EQ(back.score, 30);
  EXPECT_EQ(back.draws, game_of(30).draws);
  keep_last_game(game_of(40));  // replaces it
  ASSERT_EQ(replay_load(kLastGameReplayPath, &back), nullptr);
  EXPECT_EQ(back.score, 40);
}

TEST_F(ReplayKeeping, AReplayThatCannotBeSavedIsLoggedAndLeavesNothingBehind) {
  debug_log.set_enabled(1);
  ASSERT_EQ(mkdir(kLastGameReplayPath, 0700), 0);  // a folder where the file goes
  keep_last_game(game_of(30));
  Replay overflowed = game_of(50);
  overflowed.overflowed = true;
  rmdir(kLastGameReplayPath);
  keep_last_game(overflowed);
  debug_log.set_enabled(0);
  std::string log = dir.read(DebugLog::path());
  EXPECT_NE(log.find("REPLAY: Not saved Data/LastGame.replay: cannot replace the file"), std::string::npos)
      << log;
  EXPECT_NE(log.find("REPLAY: Not saved Data/LastGame.replay: the game outgrew the replay's bounds"),
            std::string::npos)
      << log;
  EXPECT_FALSE(dir.exists(kLastGameReplayPath));
  DIR* data = opendir("Data");
  int files = 0;
  while (dirent* item = readdir(data)) files += item->d_name[0] != '.';
  closedir(data);
  EXPECT_EQ(files, 1) << "only the log; no temporary file left";
}

TEST_F(ReplayKeeping, AnEntryKeepsItsReplayUntilItIsPushedOut) {
  save_table({entry_of("Bo", 90), entry_of("Al", 60), entry_of("Cy", 30)});
  keep_table_replays(game_of(60), entry_of("Al", 60));
  EXPECT_EQ(kept_entries(), (std::vector<std::string>{"Al 60"}));
  save_table({entry_of("Bo", 90), entry_of("Di", 70), entry_of("Al", 60), entry_of("Cy", 30)});
  keep_table_replays(game_of(70), entry_of("Di", 70));
  EXPECT_EQ(kept_entries(), (std::vector<std::string>{"Al 60", "Di 70"}));

  // Two entries of the same name and score each keep a replay of their own.
  save_table({entry_of("Di", 70), entry_of("Di", 70), entry_of("Al", 60)});
  keep_table_replays(game_of(70), entry_of("Di", 70));
  EXPECT_EQ(kept_entries(), (std::vector<std::string>{"Al 60", "Di 70", "Di 70"}));

  // Al falls out of the table: the replay goes with the entry.
  save_table({entry_of("Ed", 95), entry_of("Di", 70), entry_of("Di", 70)});
  keep_table_replays(game_of(95), entry_of("Ed", 95));
  EXPECT_EQ(kept_entries(), (std::vector<std::string>{"Di 70", "Di 70", "Ed 95"}));
}

TEST_F(ReplayKeeping, NoReplayIsKeptForAnEntryTheTableFileDoesNotHold) {
  save_table({entry_of("Bo", 90)});
  keep_table_replays(game_of(60), entry_of("Al", 60));  // the save of Al failed
  keep_table_replays(game_of(0), entry_of("", 0));
  keep_table_replays(game_of(90), entry_of("Bo", 80));  // the score disagrees
  EXPECT_TRUE(replay_files().empty());
}

TEST_F(ReplayKeeping, UnreadableTablesAndForeignFilesAreLeftAlone) {
  save_table({entry_of("Bo", 90)});
  keep_table_replays(game_of(90), entry_of("Bo", 90));
  ASSERT_EQ(replay_files().size(), 1u);
  write_plain_file(std::string(kTableReplaysFolder) + "/damaged.replay", "BRAMRPL");
  write_plain_file(std::string(kTableReplaysFolder) + "/notes.txt", "mine");
  unlink("Data/BramHS.dat");
  keep_table_replays(game_of(80), entry_of("Al", 80));  // no table to compare with
  EXPECT_EQ(replay_files().size(), 3u);
  save_table({entry_of("Al", 80)});
  keep_table_replays(game_of(80), entry_of("Al", 80));
  std::vector<std::string> files = replay_files();
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 3u) << "Bo's replay goes, Al's comes";
  EXPECT_EQ(files[1], "damaged.replay");
  EXPECT_EQ(files[2], "notes.txt");
  EXPECT_EQ(kept_entries(), (std::vector<std::string>{"Al 80"}));
}

// The names of the files in `folder`, sorted.
std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> names;
  DIR* items = opendir(folder.c_str());
  if (!items) return names;
  while (dirent* item = readdir(items))
    if (item->d_name[0] != '.') names.push_back(item->d_name);
  closedir(items);
  std::sort(names.begin(), names.end());
  return names;
}

// Data/Replays planted as a link (to a folder elsewhere, or to a file): no
// replay is kept, one log line says so, and nothing it leads to is read,
// written or removed, though its replays belong to no entry.
TEST_F(ReplayKeeping, ALinkAtTheReplaysFolderKeepsNothingAndTouchesNothingBehindIt) {
  const std::string outside = dir.path() + "/elsewhere";
  ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
  ASSERT_EQ(replay_save(game_of(40), (outside + "/stranger.replay").c_str()), nullptr);
  write_plain_file(dir.path() + "/a-file", "mine");
  save_table({entry_of("Bo", 90)});
  for (const std::string& target : {outside, dir.path() + "/a-file"}) {
    SCOPED_TRACE(target);
    unlink(kTableReplaysFolder);
    ASSERT_EQ(symlink(target.c_str(), kTableReplaysFolder), 0);
    debug_log.set_enabled(1);
    keep_table_replays(game_of(90), entry_of("Bo", 90));
    debug_log.set_enabled(0);
    EXPECT_EQ(files_in(outside), (std::vector<std::string>{"stranger.replay"}));
    EXPECT_EQ(dir.read("a-file"), "mine");
    std::string log = dir.read(DebugLog::path());
    size_t first = log.find("REPLAY: Not kept: no folder of the game's at Data/Replays");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("REPLAY:", first + 1), std::string::npos) << "one line only: " << log;
    unlink(DebugLog::path());
    EXPECT_FALSE(is_table_replay((std::string(kTableReplaysFolder) + "/stranger.replay").c_str()));
  }
  struct stat link;
  ASSERT_EQ(lstat(kTableReplaysFolder, &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link stays as it was";
}

// Sorting reads only each replay's header: a replay whose body is damaged
// still counts for its entry's name and score, and only a file whose header
// is no replay's is left alone.
TEST_F(ReplayKeeping, SortingJudgesEachReplayByItsHeader) {
  ASSERT_EQ(mkdir(kTableReplaysFolder, 0700), 0);
  Replay bo = game_of(90);
  std::strcpy(bo.name, "Bo");
  Replay gone = game_of(50);
  std::strcpy(gone.name, "Gone");
  for (auto& [file, replay] :
       std::vector<std::pair<std::string, Replay>>{{"bo.replay", bo}, {"gone.replay", gone}}) {
    std::vector<unsigned char> bytes = replay_encode(replay);
    bytes.resize(kReplayHeaderBytes + 3);  // the lists and the checksum cut off
    write_plain_file(std::string(kTableReplaysFolder) + "/" + file, std::string(bytes.begin(), bytes.end()));
  }
  save_table({entry_of("Bo", 90)});
  keep_table_replays(game_of(90), entry_of("Bo", 90));
  EXPECT_EQ(replay_files(), (std::vector<std::string>{"bo.replay"})) << "Bo's kept, no second one saved";
}

// -check-replay asks whether the table holds a replay's entry: a table that
// another copy keeps locked is said to be locked, not to lack the entry.
TEST_F(ReplayKeeping, ALockedTableIsToldFromOneThatLacksTheEntry) {
  save_table({entry_of("Bo", 90)});
  Replay bo = game_of(90);
  std::strcpy(bo.name, "Bo");
  bool locked = true;
  EXPECT_TRUE(table_holds(bo, &locked));
  EXPECT_FALSE(locked);
  bo.score = 91;
  EXPECT_FALSE(table_holds(bo, &locked));
  EXPECT_FALSE(locked);
  const int held = open("Data/BramHS.dat", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);  // another open of the file: the game's shared lock waits
  bo.score = 90;
  EXPECT_FALSE(table_holds(bo, &locked));
  EXPECT_TRUE(locked);
  close(held);
}

TEST_F(ReplayKeeping, TableReplaysAreKnownByTheirFolderAndCheckedAgainstTheTable) {
  save_table({entry_of("Bo", 90)});
  keep_table_replays(game_of(90), entry_of("Bo", 90));
  std::string path = std::string(kTableReplaysFolder) + "/" + replay_files().at(0);
  EXPECT_TRUE(is_table_replay(path.c_str()));
  EXPECT_TRUE(is_table_replay((dir.path() + "/Data/../Data/Replays/" + replay_files().at(0)).c_str()));
  keep_last_game(game_of(90));
  EXPECT_FALSE(is_table_replay(kLastGameReplayPath));
  EXPECT_FALSE(is_table_replay("Data/Replays/missing.replay"));

  Replay kept;
  ASSERT_EQ(replay_load(path.c_str(), &kept), nullptr);
  EXPECT_TRUE(table_holds(kept));
  kept.score = 91;
  EXPECT_FALSE(table_holds(kept));
}

TEST_F(ReplayKeeping, OnlyRegularFilesOfBoundedSizeAreRead) {
  Replay out;
  EXPECT_STREQ(replay_load("Data/missing.replay", &out), "cannot be opened");
  EXPECT_STREQ(replay_load("Data", &out), "not a regular file");
  ASSERT_EQ(mkfifo("Data/fifo.replay", 0600), 0);
  EXPECT_STREQ(replay_load("Data/fifo.replay", &out), "not a regular file");  // never blocks
  write_plain_file("Data/huge.replay", "BRAMRPL\x1a");
  ASSERT_EQ(truncate("Data/huge.replay", static_cast<off_t>(kMaxReplayFileBytes) + 1), 0);
  EXPECT_STREQ(replay_load("Data/huge.replay", &out), "too large for a replay");
}

// A new entry named while another copy of the game in the same folder saves
// one of its own: the merged save puts the entry where it ranks in the table
// on disk then, which need not be the place it was given, and its replay
// follows the entry as typed, not the row.
class ReplayOfANewEntry : public ScreenTest {
 protected:
  void TearDown() override {
    highscore_table.text_font = nullptr;
    ScreenTest::TearDown();
  }
};

TEST_F(ReplayOfANewEntry, FollowsTheEntryWhereTheMergedSavePutsIt) {
  struct Case {
    const char* what;
    int score;        // the game's, which ranks at `place` in the table of 100 .. 10
    int place;        // the row the name is typed in
    int rival_score;  // saved by the other copy while the name is typed
    int row;          // where the merged table holds the entry, or -1
    std::vector<std::string> kept;
  } cases[] = {
      {"moved a row down", 55, 5, 85, 6, {"ann 55", "p0 100"}},
      {"pushed out", 15, 9, 95, -1, {"p0 100"}},
  };
  highscore_table.text_font = font;
  for (const Case& c : cases) {
    TempWorkDir folder;
    HighScoreTable falling;
    fill_falling(falling, 100, 10);
    ASSERT_EQ(falling.save_file(), HS_FILE_OK);
    // The entries at both ends keep replays from earlier games; the last one
    // is pushed out by the two new entries.
    keep_table_replays(game_of(100), falling.entries[0]);
    keep_table_replays(game_of(10), falling.entries[9]);
    ASSERT_EQ(kept_entries(), (std::vector<std::string>{"p0 100", "p9 10"}));

    begin_game();
    game_board.score = c.score;
    end_game_record(GameRun());
    bool rival_saved = false;
    {
      PacedTyping typing(typed("ann") + std::vector<Key>{enter_key(), {' ', KEY_SPACE}},
                         std::chrono::milliseconds(10), [&](std::size_t i) {
                           if (i != 0) return;
                           HighScoreTable rival;
                           rival_saved = rival.save_entry(named_entry("rival", c.rival_score)) == HS_FILE_OK;
                         });
      EXPECT_EQ(highscore_table.place_of(c.score), c.place) << c.what;
      hand_score_to_table(c.score, last_game_record());
      EXPECT_TRUE(typing.all_read()) << c.what;
    }
    EXPECT_TRUE(rival_saved) << c.what;
    HighScoreTable merged;
    ASSERT_EQ(merged.load_file(), HS_FILE_OK);
    EXPECT_EQ(name_of(merged.entries[merged.rank_of(c.rival_score)]), "rival") << c.what;
    if (c.row >= 0) {
      EXPECT_EQ(name_of(merged.entries[c.row]), "ann") << c.what;
      EXPECT_EQ(merged.entries[c.row].score, c.score) << c.what;
    }
    EXPECT_EQ(kept_entries(), c.kept) << c.what;
  }
}

}  // namespace

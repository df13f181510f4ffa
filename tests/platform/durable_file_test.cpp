// Saving a file whole or not at all.
#include "platform/durable_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// A file that cannot be opened reads as an empty string, the same as an empty file, so the tests
// compare against text that is not empty.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder that cannot be opened gives an empty list. readdir promises no order, which does not
// matter here because the callers expect a single name.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

TEST(FolderOf, NamesTheFolderOfAPath) {
  EXPECT_EQ(folder_of("Data/BramHS.dat"), "Data");
  EXPECT_EQ(folder_of("BramHS.dat"), ".");
  // The slash at the very start is itself the folder, so it is kept; cutting everything from the
  // last slash on would leave an empty string.
  EXPECT_EQ(folder_of("/table"), "/");
  EXPECT_EQ(folder_of("/a/b/c"), "/a/b");
}

TEST(DurableSave, ReplacesTheFileAndLeavesNothingBeside) {
  TempWorkDir dir;
  const std::string path = dir.path() + "/Data/saved";
  // A null result means success; a failure comes back as a text, which the next test compares word
  // for word.
  ASSERT_EQ(durable_save(path, "old", 3), nullptr);
  ASSERT_EQ(durable_save(path, "newer", 5), nullptr);
  EXPECT_EQ(contents(path), "newer");
  EXPECT_EQ(names_in(dir.path() + "/Data"), std::vector<std::string>{"saved"});
}

TEST(DurableSave, SaysWhatFailedAndKeepsWhatWasThere) {
  TempWorkDir dir;
  EXPECT_STREQ(durable_save(dir.path() + "/missing/saved", "x", 1), "cannot create a temporary file");
  // A non-empty folder where the file should go cannot be renamed over.
  const std::string folder = dir.path() + "/Data/taken";
  // The save inside makes the folder non-empty before a save aims at the folder itself. That
  // second save gets as far as its temporary file and fails at the rename, so the listing below
  // also shows that the failure path cleans up.
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(durable_save(folder + "/inside", "x", 1), nullptr);
  EXPECT_STREQ(durable_save(folder, "x", 1), "cannot replace the file");
  EXPECT_EQ(contents(folder + "/inside"), "x");
  EXPECT_EQ(names_in(dir.path() + "/Data"), std::vector<std::string>{"taken"})
      << "the temporary file was left";
}

TEST(DurableCreateTemp, NeverOpensThroughALinkOrOverAFile) {
  TempWorkDir dir;
  const std::string target = dir.path() + "/table";
  std::string first;
  std::string second;
  // Both descriptors are open for the same target at once, so the second call has to find a name
  // of its own instead of reusing the first.
  int a = durable_create_temp(target, &first);
  int b = durable_create_temp(target, &second);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind(target + ".", 0), 0u) << first;
  close(a);
  close(b);
  struct stat info;
  // lstat looks at the name itself; stat would follow a link and report a regular file behind it.
  ASSERT_EQ(lstat(first.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
}

}  // namespace

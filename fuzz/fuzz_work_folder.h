// What the fuzz targets over the game's files share: a private working folder
// with a Data folder in it (the game's paths are relative), removed at exit,
// a count of open descriptors to catch a file left open, and an abort that
// the fuzzer reports as a finding.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

inline void require(bool holds) {
  if (!holds) std::abort();
}

// The one file a target writes under Data, and the folder that holds it.
inline std::string& work_file() {
  static std::string path;
  return path;
}
inline std::string& work_folder() {
  static std::string path;
  return path;
}

inline void remove_work_folder() {
  std::remove(work_file().c_str());
  rmdir("Data");
  if (chdir("/") == 0) rmdir(work_folder().c_str());
}

// Makes a fresh folder with Data/ in it the working folder; `file` (under
// Data) is removed with it at exit. Returns false when that cannot be done.
inline bool enter_work_folder(const char* file) {
  char pattern[] = "/tmp/bramwick-fuzz-XXXXXX";
  if (!mkdtemp(pattern) || chdir(pattern) != 0 || mkdir("Data", 0700) != 0) return false;
  work_folder() = pattern;
  work_file() = file;
  std::atexit(remove_work_folder);
  return true;
}

inline int open_fd_count() {
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return -1;
  int count = 0;
  while (readdir(folder)) ++count;
  closedir(folder);
  return count;
}

}  // namespace fuzz

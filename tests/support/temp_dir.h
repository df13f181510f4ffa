// A fresh working folder with a Data/ subfolder for one test; the previous
// working directory comes back when it goes out of scope.
#pragma once

#include <string>

class TempWorkDir {
 public:
  TempWorkDir();
  ~TempWorkDir();
  TempWorkDir(const TempWorkDir&) = delete;
  TempWorkDir& operator=(const TempWorkDir&) = delete;

  const std::string& path() const { return path_; }
  // Whole contents of a file relative to the folder ("" when missing).
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;

 private:
  std::string path_;
  std::string previous_;
};

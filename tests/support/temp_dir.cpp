#include "tests/support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/shell_quote.h"

TempWorkDir::TempWorkDir() {
  char here[4096];
  if (!getcwd(here, sizeof here)) throw std::runtime_error("getcwd");
  previous_ = here;
  char pattern[] = "/tmp/bramwick-test-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
  path_ = pattern;
  mkdir((path_ + "/Data").c_str(), 0755);
  if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir");
}

TempWorkDir::~TempWorkDir() {
  if (chdir(previous_.c_str()) != 0) return;
  std::string command = "rm -rf " + shell_quoted(path_);
  if (std::system(command.c_str()) != 0) return;
}

std::string TempWorkDir::read(const std::string& relative) const {
  std::ifstream in(path_ + "/" + relative, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool TempWorkDir::exists(const std::string& relative) const {
  struct stat info;
  return stat((path_ + "/" + relative).c_str(), &info) == 0;
}

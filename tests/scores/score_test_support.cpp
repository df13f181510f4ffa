/*
 * Builds score records and table entries with known bytes, and probes process-wide state by its
 * visible effects. The record and XOR helpers work on plain strings, so a test can compose the
 * expected file contents without the code that saves scores. The probes look at a file written
 * through Allegro and at the process's descriptor folder.
 */
#include "tests/scores/score_test_support.h"

#include <allegro.h>
#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "build_settings.h"

std::string record_bytes(const std::string& name16, int32_t score) {
  std::string record = name16.substr(0, kNameBytes);
  record.resize(kNameBytes, '\0');
  uint32_t bits = static_cast<uint32_t>(score);
  // Lowest byte first: 1000 is 0x3E8 and becomes E8 03 00 00. The unsigned copy keeps the shifts
  // well defined for negative scores.
  for (int i = 0; i < 4; ++i) record.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
  return record;
}

std::string xor_with_password(const std::string& plain) {
  std::string password = kDataPassword;
  std::string out = plain;
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char>(out[i] ^ password[i % password.size()]);
  return out;
}

void write_plain_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

int open_fd_count() {
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return -1;
  int count = 0;
  while (readdir(folder)) ++count;
  closedir(folder);
  return count;
}

bool packfile_password_cleared() {
  const char probe_path[] = "packfile-probe.bin";
  const std::string probe = "probe bytes";
  PACKFILE* file = pack_fopen(probe_path, "w");
  if (!file) return false;
  pack_fwrite(probe.data(), static_cast<long>(probe.size()), file);
  pack_fclose(file);
  // Reading with a plain stream bypasses Allegro's packfile layer, so bytes changed by a password
  // would show here.
  std::ifstream in(probe_path, std::ios::binary);
  std::ostringstream read_back;
  read_back << in.rdbuf();
  std::remove(probe_path);
  return read_back.str() == probe;
}

void fill_falling(HighScoreTable& table, int top, int step) {
  for (int i = 0; i < kHighScoreEntries; ++i) {
    std::snprintf(table.entries[i].name, kNameBytes, "p%d", i);
    // With top 100 and step 10, entry 3 scores 70.
    table.entries[i].score = top - step * i;
  }
}

std::string name_of(const HighScoreEntry& entry) {
  char text[kNameBytes];
  copy_name_text(entry, text);
  return text;
}

HighScoreEntry named_entry(const char* name, int score) {
  HighScoreEntry entry;
  // snprintf writes nothing after its NUL, so the rest must be zeroed first.
  std::memset(entry.name, 0, kNameBytes);
  std::snprintf(entry.name, kNameBytes, "%s", name);
  entry.score = score;
  return entry;
}

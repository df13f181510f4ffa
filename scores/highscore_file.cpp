// Data/BramHS.dat: ten 20-byte records, best first, each the 16 bytes of the
// name field and the score as a little-endian signed 32-bit integer, passed
// through the packfile layer with the data password (no header, no packing).
#include <allegro.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "build_settings.h"
#include "diag/codes.h"
#include "scores/highscore_table.h"

namespace {

constexpr char kFilePath[] = "Data/BramHS.dat";
// The new table is written beside the old one and renamed over it, so a save
// that breaks off never leaves a half-written table behind.
constexpr char kTempPath[] = "Data/BramHS.dat.tmp";
constexpr char kFolder[] = "Data";
constexpr int kScoreBytes = 4;
constexpr int kRecordBytes = kNameBytes + kScoreBytes;

void encode_record(const HighScoreEntry& entry, unsigned char record[kRecordBytes]) {
  std::memcpy(record, entry.name, kNameBytes);
  uint32_t bits = static_cast<uint32_t>(entry.score);
  for (int i = 0; i < kScoreBytes; ++i) record[kNameBytes + i] = static_cast<unsigned char>(bits >> (8 * i));
}

void decode_record(const unsigned char record[kRecordBytes], HighScoreEntry& entry) {
  std::memcpy(entry.name, record, kNameBytes);
  uint32_t bits = 0;
  for (int i = 0; i < kScoreBytes; ++i) bits |= static_cast<uint32_t>(record[kNameBytes + i]) << (8 * i);
  entry.score = static_cast<int32_t>(bits);
}

int read_records(PACKFILE* file, HighScoreEntry* entries) {
  for (int i = 0; i < kHighScoreEntries; ++i) {
    unsigned char record[kRecordBytes];
    // A short last record only replaces the bytes the file still had.
    encode_record(entries[i], record);
    if (pack_fread(record, kRecordBytes, file) <= 0) return HS_FILE_BAD_FORMAT;
    decode_record(record, entries[i]);
  }
  return HS_FILE_OK;
}

bool write_records(PACKFILE* file, const HighScoreEntry* entries) {
  for (int i = 0; i < kHighScoreEntries; ++i) {
    unsigned char record[kRecordBytes];
    encode_record(entries[i], record);
    if (pack_fwrite(record, kRecordBytes, file) != kRecordBytes) return false;
  }
  return true;
}

// The packfile layer neither syncs nor reports a write that failed while it
// closed the file (a full disk), so the file is checked to be whole and
// synced before the rename makes it the table.
bool temp_file_complete_on_disk() {
  int fd = open(kTempPath, O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat info;
  bool whole = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
               info.st_size == static_cast<off_t>(kHighScoreEntries) * kRecordBytes;
  bool synced = whole && fsync(fd) == 0;
  return close(fd) == 0 && synced;
}

bool sync_folder() {
  int fd = open(kFolder, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  bool synced = fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync a folder
  return close(fd) == 0 && synced;
}

bool replace_table_file() {
  if (!temp_file_complete_on_disk()) return false;
  if (std::rename(kTempPath, kFilePath) != 0) return false;
  return sync_folder();
}

}  // namespace

int HighScoreTable::load_file() {
  packfile_password(kDataPassword);
  PACKFILE* file = pack_fopen(kFilePath, "r");
  if (!file) {
    packfile_password(nullptr);
    return HS_FILE_NOT_FOUND;
  }
  int result = read_records(file, entries);
  pack_fclose(file);
  packfile_password(nullptr);
  return result;
}

int HighScoreTable::save_file() {
  packfile_password(kDataPassword);
  PACKFILE* file = pack_fopen(kTempPath, "w");
  if (!file) {
    packfile_password(nullptr);
    return HS_FILE_NOT_FOUND;
  }
  bool written = write_records(file, entries);
  bool closed = pack_fclose(file) == 0;
  packfile_password(nullptr);
  if (!written || !closed || !replace_table_file()) {
    unlink(kTempPath);  // unlink, not remove: never takes a folder of that name with it
    return HS_FILE_BAD_FORMAT;
  }
  return HS_FILE_OK;
}

// Data/BramHS.dat: ten 20-byte records, best first, each the 16 bytes of the
// name field and the score as a little-endian signed 32-bit integer, passed
// through the packfile layer with the data password (no header, no packing).
#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "build_settings.h"
#include "diag/codes.h"
#include "scores/highscore_table.h"

namespace {

constexpr char kFilePath[] = "Data/BramHS.dat";
constexpr int kScoreBytes = 4;
constexpr int kRecordBytes = kNameBytes + kScoreBytes;
constexpr off_t kFileBytes = static_cast<off_t>(kHighScoreEntries) * kRecordBytes;
// A fresh temporary name is tried this often before the save gives up.
constexpr int kTempNameTries = 100;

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

// Opens `path` only when it is a regular file. A FIFO, a device or a folder
// is refused before it is opened, and O_NONBLOCK keeps one swapped in
// meanwhile from blocking; -1 on any failure.
int open_regular(const std::string& path, int flags, struct stat* info) {
  if (stat(path.c_str(), info) != 0 || !S_ISREG(info->st_mode)) return -1;
  int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, info) != 0 || !S_ISREG(info->st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

// The packfile layer over a descriptor of ours, with the password in force
// while it is open; null (the descriptor closed) when it cannot be made.
PACKFILE* packfile_over(int fd, const char* mode) {
  PACKFILE* file = _pack_fdopen(fd, mode);
  if (!file) close(fd);
  return file;
}

std::string folder_of(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file the table really lives in: the table path itself, or the target
// of a symbolic link there, so that a link stays a link and its target gets
// the new table. Empty when a link leads nowhere.
std::string table_target() {
  struct stat info;
  if (lstat(kFilePath, &info) != 0 || !S_ISLNK(info.st_mode)) return kFilePath;
  char resolved[PATH_MAX];
  if (!realpath(kFilePath, resolved)) return "";
  return resolved;
}

// An old table is replaced only when it could also be written in place: a
// regular file that this player may read and write. Sets `mode` to its
// permissions, or to -1 when there is no old table.
bool old_table_replaceable(const std::string& target, int* mode) {
  *mode = -1;
  struct stat info;
  if (lstat(target.c_str(), &info) != 0 && errno == ENOENT) return true;
  int fd = open_regular(target, O_RDWR, &info);
  if (fd < 0) return false;
  *mode = static_cast<int>(info.st_mode & 07777);
  return close(fd) == 0;
}

// Creates a temporary file of this save's own beside `target`: never through
// a link, never over anything already there (a leftover of any kind stays).
int create_temp_file(const std::string& target, std::string* temp_path) {
  static unsigned serial = 0;
  for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld-%u-%lx.tmp", static_cast<long>(getpid()), ++serial,
                  static_cast<unsigned long>(now.tv_nsec));
    *temp_path = target + suffix;
    int fd = open(temp_path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The packfile layer neither syncs nor reports a write that failed while it
// closed the file (a full disk), so the file is checked to be whole and
// synced before the rename makes it the table.
bool complete_on_disk(int fd) {
  struct stat info;
  bool whole = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == kFileBytes;
  bool synced = whole && fsync(fd) == 0;
  return close(fd) == 0 && synced;
}

// Writes the records through the packfile layer to `fd` (which it closes).
bool write_temp_file(int fd, const HighScoreEntry* entries) {
  int kept = dup(fd);
  if (kept < 0) {
    close(fd);
    return false;
  }
  packfile_password(kDataPassword);
  PACKFILE* file = packfile_over(fd, "w");
  bool written = file && write_records(file, entries);
  bool closed = file && pack_fclose(file) == 0;
  packfile_password(nullptr);
  return complete_on_disk(kept) && written && closed;
}

bool sync_folder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync a folder
  return close(fd) == 0 && synced;
}

}  // namespace

int HighScoreTable::load_file() {
  struct stat info;
  int fd = open_regular(kFilePath, O_RDONLY, &info);
  if (fd < 0) return HS_FILE_NOT_FOUND;
  packfile_password(kDataPassword);
  PACKFILE* file = packfile_over(fd, "r");
  int result = file ? read_records(file, entries) : HS_FILE_NOT_FOUND;
  if (file) pack_fclose(file);
  packfile_password(nullptr);
  return result;
}

int HighScoreTable::save_file() {
  std::string target = table_target();
  int old_mode = -1;
  if (target.empty() || !old_table_replaceable(target, &old_mode)) return HS_FILE_NOT_FOUND;
  std::string temp_path;
  int fd = create_temp_file(target, &temp_path);
  if (fd < 0) return HS_FILE_NOT_FOUND;
  // The new table keeps the old one's permissions.
  bool saved = old_mode < 0 || fchmod(fd, static_cast<mode_t>(old_mode)) == 0;
  if (!saved) close(fd);
  saved = saved && write_temp_file(fd, entries) && std::rename(temp_path.c_str(), target.c_str()) == 0;
  if (!saved) {
    unlink(temp_path.c_str());  // the save's own file, nothing else
    return HS_FILE_BAD_FORMAT;
  }
  return sync_folder(folder_of(target)) ? HS_FILE_OK : HS_FILE_BAD_FORMAT;
}

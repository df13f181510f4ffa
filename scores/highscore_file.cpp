// Data/BramHS.dat: ten 20-byte records, best first, each the 16 bytes of the
// name field and the score as a little-endian signed 32-bit integer, passed
// through the packfile layer with the data password (no header, no packing).
#include <allegro.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "build_settings.h"
#include "diag/codes.h"
#include "platform/descriptor_packfile.h"
#include "platform/durable_file.h"
#include "scores/highscore_lock.h"
#include "scores/highscore_table.h"

namespace {

constexpr char kFilePath[] = "Data/BramHS.dat";
constexpr int kScoreBytes = 4;
constexpr int kRecordBytes = kNameBytes + kScoreBytes;
constexpr off_t kFileBytes = static_cast<off_t>(kHighScoreEntries) * kRecordBytes;
// A save that finds no table and meets one made meanwhile by another save
// starts again this often: a table removed again each time is played with.
constexpr int kFirstTableTries = 10;
// Inside this file: another save made the first table while this one did.
constexpr int kTableAppeared = -1;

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

// A second descriptor of `fd`'s file, closed in programs started meanwhile:
// a copy that went with one would hold the table's lock for as long as that
// program runs.
int private_copy(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

// Reads the records from the start of `fd`, which stays open (and so keeps
// its lock) after the packfile layer closed its own copy.
int read_table(int fd, HighScoreEntry* entries) {
  int copy = lseek(fd, 0, SEEK_SET) == 0 ? private_copy(fd) : -1;
  if (copy < 0) return HS_FILE_NOT_FOUND;
  packfile_password(kDataPassword);
  PACKFILE* file = packfile_over_descriptor(copy, "r");
  int result = file ? read_records(file, entries) : HS_FILE_NOT_FOUND;
  if (file) pack_fclose(file);
  packfile_password(nullptr);
  return result;
}

// The table's 200 bytes as the file holds them, made by the packfile layer
// in memory so that the file can be written in one piece.
bool encode_table(const HighScoreEntry* entries, unsigned char bytes[kFileBytes]) {
  int fd = memfd_create("bramwick-table", MFD_CLOEXEC);
  int kept = fd >= 0 ? private_copy(fd) : -1;
  if (kept < 0) {
    if (fd >= 0) close(fd);
    return false;
  }
  packfile_password(kDataPassword);
  PACKFILE* file = packfile_over_descriptor(fd, "w");
  bool written = file && write_records(file, entries);
  bool closed = file && pack_fclose(file) == 0;
  packfile_password(nullptr);
  bool encoded = written && closed && pread(kept, bytes, kFileBytes, 0) == kFileBytes;
  close(kept);
  return encoded;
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

// The table file held for one save: open for reading and writing, which a
// table the player may not both read and write is not, and locked against
// every other save until it is released. No file is held where there is no
// table yet.
struct HeldTable {
  std::string path;  // the table path, or a link's target there
  int fd = -1;
  mode_t mode = 0;  // the new table keeps these permissions
};

// HS_FILE_OK with the table held, or with none held when there is no table;
// HS_FILE_NOT_FOUND when it is no regular file, may not be read and written,
// or stays locked.
int hold_table(HeldTable* held) {
  held->path = table_target();
  if (held->path.empty()) return HS_FILE_NOT_FOUND;
  struct stat info;
  held->fd = open_locked(held->path, O_RDWR, LOCK_EX, &info);
  if (held->fd < 0) return errno == ENOENT ? HS_FILE_OK : HS_FILE_NOT_FOUND;
  held->mode = info.st_mode & 07777;
  return HS_FILE_OK;
}

void release_table(HeldTable* held) {
  if (held->fd >= 0) close(held->fd);
  held->fd = -1;
}

// A write that failed part way is caught here, before the rename makes the
// file the table.
bool complete_on_disk(int fd) {
  struct stat info;
  bool whole = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == kFileBytes;
  return durable_sync_and_close(fd) && whole;
}

// The first table of a folder appears whole or not at all: it is written
// beside its place and then linked there, which fails when another save
// made one meanwhile (kTableAppeared; the save then starts again and merges
// into that one). A file system without hard links gets it by a rename.
int put_first_table(const std::string& temp_path, const std::string& path) {
  if (link(temp_path.c_str(), path.c_str()) == 0) {
    unlink(temp_path.c_str());
    return HS_FILE_OK;
  }
  if (errno == EEXIST) return kTableAppeared;
  return std::rename(temp_path.c_str(), path.c_str()) == 0 ? HS_FILE_OK : HS_FILE_BAD_FORMAT;
}

// Writes the new table to a file of this save's own and puts it in place
// of the held one (or as the first table) once it is complete on disk.
// HS_FILE_NOT_FOUND when no new file can be made; HS_FILE_BAD_FORMAT when
// writing, syncing or replacing failed (the held table stays as it was).
int replace_table(const HeldTable& held, const unsigned char bytes[kFileBytes]) {
  std::string temp_path;
  int fd = durable_create_temp(held.path, &temp_path);
  if (fd < 0) return HS_FILE_NOT_FOUND;
  bool complete = (held.fd < 0 || fchmod(fd, held.mode) == 0) && durable_write_all(fd, bytes, kFileBytes);
  complete = complete_on_disk(fd) && complete;
  int result = HS_FILE_BAD_FORMAT;
  if (complete && held.fd < 0) {
    result = put_first_table(temp_path, held.path);
  } else if (complete) {
    result = std::rename(temp_path.c_str(), held.path.c_str()) == 0 ? HS_FILE_OK : HS_FILE_BAD_FORMAT;
  }
  if (result != HS_FILE_OK) {
    unlink(temp_path.c_str());  // the save's own file, nothing else
    return result;
  }
  return durable_sync_folder_of(held.path) ? HS_FILE_OK : HS_FILE_BAD_FORMAT;
}

// Where no new file can be made beside the table (a shared table in a folder
// the player may not write), the held table is written over: the whole table
// in one write from its start, never cut short first, so that it is always
// 200 bytes long, and then synced.
int write_in_place(const HeldTable& held, const unsigned char bytes[kFileBytes]) {
  if (held.fd < 0) return HS_FILE_NOT_FOUND;
  bool written = pwrite(held.fd, bytes, kFileBytes, 0) == kFileBytes && fsync(held.fd) == 0;
  return written ? HS_FILE_OK : HS_FILE_BAD_FORMAT;
}

int write_table(const HeldTable& held, const HighScoreEntry* entries) {
  unsigned char bytes[kFileBytes];
  if (!encode_table(entries, bytes)) return HS_FILE_BAD_FORMAT;
  int result = replace_table(held, bytes);
  return result == HS_FILE_NOT_FOUND ? write_in_place(held, bytes) : result;
}

}  // namespace

int HighScoreTable::load_file() { return load_file_holding(nullptr); }

int HighScoreTable::load_file_holding(const std::function<void()>& while_held) {
  struct stat info;
  int fd = open_locked(kFilePath, O_RDONLY, LOCK_SH, &info);
  if (fd < 0) return HS_FILE_NOT_FOUND;
  int result = read_table(fd, entries);
  if (result == HS_FILE_OK && while_held) while_held();
  close(fd);
  return result;
}

int HighScoreTable::save_file() {
  int result = kTableAppeared;
  for (int attempt = 0; attempt < kFirstTableTries && result == kTableAppeared; ++attempt) {
    HeldTable held;
    result = hold_table(&held);
    if (result == HS_FILE_OK) result = write_table(held, entries);
    release_table(&held);
  }
  return result == kTableAppeared ? HS_FILE_BAD_FORMAT : result;
}

int HighScoreTable::save_entry(const HighScoreEntry& entry) {
  HighScoreEntry loaded[kHighScoreEntries];
  std::copy(entries, entries + kHighScoreEntries, loaded);
  int result = kTableAppeared;
  for (int attempt = 0; attempt < kFirstTableTries && result == kTableAppeared; ++attempt) {
    std::copy(loaded, loaded + kHighScoreEntries, entries);
    HeldTable held;
    result = hold_table(&held);
    // Saves made since this table was loaded are in the file; a short file
    // leaves the rest as loaded.
    if (held.fd >= 0) read_table(held.fd, entries);
    insert(entry);
    if (result == HS_FILE_OK) result = write_table(held, entries);
    release_table(&held);
  }
  return result == kTableAppeared ? HS_FILE_BAD_FORMAT : result;
}

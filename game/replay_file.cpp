/*
 * Writes an encoded replay to disk and reads one back for decoding. Saving fills a new file beside
 * the target, syncs it, renames it over the target and then syncs the folder, so a failure before
 * the rename leaves the old file untouched. Loading checks type and size on the open descriptor
 * before it allocates a buffer and hands the bytes to replay_decode. Both return null or a reason.
 */
#include "game/replay_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "game/replay_format.h"

namespace {

constexpr int kTempNameTries = 100;

bool write_all(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// A file of this save's own beside `path`: created exclusively, never
// through a link; -1 when none can be made.
int create_temp_file(const std::string& path, std::string* temp_path) {
  // Process id and serial keep names apart: process 812 tries .812-1.tmp, then .812-2.tmp if that
  // exists.
  static unsigned serial = 0;
  for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld-%u.tmp", static_cast<long>(getpid()), ++serial);
    *temp_path = path + suffix;
    int fd = open(temp_path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void sync_folder_of(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // some file systems cannot sync a folder; the rename stands anyway
  close(fd);
}

bool read_all(int fd, std::vector<unsigned char>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ended early, for instance because it shrank after its size was read.
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

const char* replay_save(const Replay& replay, const char* path) {
  std::vector<unsigned char> bytes = replay_encode(replay);
  std::string temp_path;
  int fd = create_temp_file(path, &temp_path);
  if (fd < 0) return "cannot create a temporary file";
  bool written = write_all(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
  bool closed = close(fd) == 0;
  if (!written || !closed || rename(temp_path.c_str(), path) != 0) {
    unlink(temp_path.c_str());
    // The rename is tried only after writing and closing succeeded, so both true here means the
    // rename itself failed.
    return written && closed ? "cannot replace the file" : "cannot write the file";
  }
  sync_folder_of(path);
  return nullptr;
}

const char* replay_load(const char* path, Replay* out) {
  struct stat info;
  if (stat(path, &info) != 0) return "cannot be opened";
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  // Should a FIFO take the path's place after the stat, O_NONBLOCK keeps open from waiting for a
  // writer; the fstat below then refuses it.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return "cannot be opened";
  const char* fault = nullptr;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    fault = "not a regular file";
  } else if (static_cast<unsigned long long>(info.st_size) > kMaxReplayFileBytes) {
    fault = "too large for a replay";
  } else {
    std::vector<unsigned char> bytes(static_cast<size_t>(info.st_size));
    fault = read_all(fd, bytes) ? replay_decode(bytes.data(), bytes.size(), out) : "cannot be read";
  }
  close(fd);
  return fault;
}

/*
 * Turns a replay into bytes for durable_save, and reads a file whole before replay_decode judges
 * it; either way null means success.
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
#include "platform/durable_file.h"

namespace {

bool read_all(int fd, std::vector<unsigned char>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    // A 0 means the file shrank after fstat; the buffer's unfilled tail must not reach the
    // decoder.
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

const char* replay_save(const Replay& replay, const char* path) {
  std::vector<unsigned char> bytes = replay_encode(replay);
  return durable_save(path, bytes.data(), bytes.size());
}

// After a fault `out` may be untouched or half filled: replay_decode resets it only once the
// checksum matches.
const char* replay_load(const char* path, Replay* out) {
  struct stat info;
  if (stat(path, &info) != 0) return "cannot be opened";
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  // Should a FIFO have replaced the file since stat, O_NONBLOCK keeps open from waiting for a
  // writer; fstat then refuses it.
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

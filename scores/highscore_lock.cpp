#include "scores/highscore_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A save holds the lock for a read, a write of 200 bytes and a sync; anyone
// holding it far longer is stuck or hostile, and the game does not hang on
// them: the load or save fails instead.
constexpr long kLockWaitNanoseconds = 5000000000L;
constexpr long kLockPollNanoseconds = 1000000L;
// A path replaced this often while it was waited for is given up.
constexpr int kReplacedTries = 1000;

// Opens `path` only when it is a regular file. A FIFO, a device or a folder
// is refused before it is opened, and O_NONBLOCK keeps one swapped in
// meanwhile from blocking; -1 on any failure, errno ENOENT when it is missing.
int open_regular(const std::string& path, int flags, struct stat* info) {
  if (stat(path.c_str(), info) != 0) return -1;
  if (!S_ISREG(info->st_mode)) {
    errno = EINVAL;
    return -1;
  }
  int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, info) != 0 || !S_ISREG(info->st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

// Takes the lock; false only when another holder keeps it too long. A file
// system without locks (some network ones refuse them) gives none, and the
// table is then used unlocked, as it always was before.
bool lock_in_time(int fd, int kind) {
  for (long waited = 0; waited < kLockWaitNanoseconds; waited += kLockPollNanoseconds) {
    if (flock(fd, kind | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return true;
    struct timespec pause = {0, kLockPollNanoseconds};
    nanosleep(&pause, nullptr);
  }
  return false;
}

// Whether `path` still names the file that `info` describes.
bool still_named(const std::string& path, const struct stat& info) {
  struct stat now;
  return stat(path.c_str(), &now) == 0 && same_file(now, info);
}

}  // namespace

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int open_locked(const std::string& path, int flags, int kind, struct stat* info) {
  for (int attempt = 0; attempt < kReplacedTries; ++attempt) {
    int fd = open_regular(path, flags, info);
    if (fd < 0) return -1;
    if (!lock_in_time(fd, kind)) {
      close(fd);
      errno = EWOULDBLOCK;
      return -1;
    }
    if (still_named(path, *info)) return fd;
    close(fd);
  }
  errno = EWOULDBLOCK;
  return -1;
}

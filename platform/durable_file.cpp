/*
 * Both save forms run through save_in: it writes and syncs a temporary file, renames it over the
 * target, then syncs the folder. The bytes are synced before the rename, so that a crash cannot
 * leave the name pointing at unwritten data. Until the rename succeeds, a failure removes the
 * temporary file and leaves the target alone.
 */
#include "platform/durable_file.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// A fresh temporary name is tried this often before the save gives up.
constexpr int kTempNameTries = 100;

}  // namespace

std::string folder_of(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "saves/a.dat" gives "saves"; for "/a.dat" the substring would be empty, hence the case of its
  // own.
  return slash == 0 ? "/" : path.substr(0, slash);
}

int durable_create_temp(const std::string& target, std::string* temp_path) {
  return durable_create_temp_at(AT_FDCWD, target, temp_path);
}

int durable_create_temp_at(int folder_fd, const std::string& target, std::string* temp_path) {
  static unsigned serial = 0;
  for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld-%u-%lx.tmp", static_cast<long>(getpid()), ++serial,
                  static_cast<unsigned long>(now.tv_nsec));
    *temp_path = target + suffix;
    // A leftover of any kind under the name stays as it is.
    int fd =
        openat(folder_fd, temp_path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Only a taken name is worth another try; other errors go straight back to the caller.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool durable_write_all(int fd, const void* bytes, size_t size) {
  const unsigned char* data = static_cast<const unsigned char*>(bytes);
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    // A write may take less than asked: after 4096 of 10000 bytes, the next round starts at 4096
    // with 5904 left.
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool durable_sync_and_close(int fd) {
  bool synced = fsync(fd) == 0;
  return close(fd) == 0 && synced;
}

bool durable_sync_folder_of(const std::string& path) {
  int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = fsync(fd) == 0 || errno == EINVAL;
  return close(fd) == 0 && synced;
}

namespace {

// The save of both forms; `sync_folder` syncs the folder the file is in.
template <typename SyncFolder>
const char* save_in(int folder_fd, const std::string& name, const void* bytes, size_t size,
                    SyncFolder sync_folder) {
  std::string temp_path;
  int fd = durable_create_temp_at(folder_fd, name, &temp_path);
  if (fd < 0) return "cannot create a temporary file";
  bool written = durable_write_all(fd, bytes, size);
  // The call stands before `written` so that the descriptor is closed even after a failed write.
  bool complete = durable_sync_and_close(fd) && written;
  if (!complete || renameat(folder_fd, temp_path.c_str(), folder_fd, name.c_str()) != 0) {
    unlinkat(folder_fd, temp_path.c_str(), 0);  // the save's own file, nothing else
    return complete ? "cannot replace the file" : "cannot write the file";
  }
  // The new file is already in place here, so this failure does not mean that the old one was
  // kept.
  return sync_folder() ? nullptr : "cannot sync the folder";
}

}  // namespace

// The caller keeps `folder_fd`, which is synced but not closed here.
const char* durable_save_at(int folder_fd, const std::string& name, const void* bytes, size_t size) {
  return save_in(folder_fd, name, bytes, size,
                 [folder_fd] { return fsync(folder_fd) == 0 || errno == EINVAL; });
}

const char* durable_save(const std::string& path, const void* bytes, size_t size) {
  return save_in(AT_FDCWD, path, bytes, size, [&path] { return durable_sync_folder_of(path); });
}

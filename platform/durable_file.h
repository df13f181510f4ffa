// Saving a file so that a crash, a full disk or another copy of the game at
// work on the same folder never leaves it half written: the new bytes go to
// a temporary file of the save's own beside it, are synced, and are renamed
// over the old file, whose folder is then synced. The only place where the
// game makes temporary files.
#pragma once

#include <cstddef>
#include <string>

// The folder `path` is in: "." for a bare name, "/" for a file at the root.
std::string folder_of(const std::string& path);

// Creates a file of the calling save's own beside `target` (its name plus a
// suffix of the process, a serial and the clock), open for writing: never
// through a link and never over anything already there. The descriptor, or
// -1 when none could be made (`temp_path` then names the last try).
int durable_create_temp(const std::string& target, std::string* temp_path);

// As durable_create_temp, for a `target` named relative to the open folder
// `folder_fd` (AT_FDCWD: the working folder), so that no link on the way
// to the folder is followed again.
int durable_create_temp_at(int folder_fd, const std::string& target, std::string* temp_path);

// Writes all `size` bytes, again after an interrupted write. False when a
// write failed or wrote nothing.
bool durable_write_all(int fd, const void* bytes, size_t size);

// Syncs `fd` to the disk and closes it; false when either failed (the
// descriptor is closed all the same).
bool durable_sync_and_close(int fd);

// Syncs the folder `path` is in, so that a rename there survives a crash.
// False when it cannot be opened or synced; a file system that cannot sync
// a folder at all (EINVAL) counts as synced.
bool durable_sync_folder_of(const std::string& path);

// As durable_save, for `name` in the open folder `folder_fd`: the temporary
// file, the rename and the sync all go through the descriptor, so a folder
// swapped for a link meanwhile is never written through.
const char* durable_save_at(int folder_fd, const std::string& name, const void* bytes, size_t size);

// The whole save of `size` bytes as `path`; null on success, else what
// failed: "cannot create a temporary file", "cannot write the file",
// "cannot replace the file" or "cannot sync the folder". The old file stays
// as it was unless the rename happened.
const char* durable_save(const std::string& path, const void* bytes, size_t size);

/*
 * Hands an open descriptor to _pack_fdopen and closes it on failure.
 */
#include "platform/descriptor_packfile.h"

#include <unistd.h>

#include "platform/library_internals.h"

PACKFILE* packfile_over_descriptor(int fd, const char* mode) {
  PACKFILE* file = _pack_fdopen(fd, mode);
  if (!file) close(fd);
  return file;
}

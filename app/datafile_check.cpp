#include "app/datafile_check.h"

#include <allegro.h>

#include <cstdint>

namespace {

constexpr long kSkipBlock = 4096;

// Reads past `count` bytes; false when the file ends first.
bool skip_bytes(PACKFILE* file, long count) {
  static char sink[kSkipBlock];
  while (count > 0) {
    long part = count < kSkipBlock ? count : kSkipBlock;
    if (pack_fread(sink, part, file) != part) return false;
    count -= part;
  }
  return true;
}

// A 32-bit big-endian value that the file really holds: read as bytes,
// because the library's own reader gives -1 both at the end and for 0xFFFFFFFF.
bool read_long(PACKFILE* file, long* value) {
  unsigned char bytes[4];
  if (pack_fread(bytes, 4, file) != 4) return false;
  uint32_t bits =
      (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
  *value = static_cast<int32_t>(bits);
  return true;
}

// One object: its properties, its type and its data chunk, whose stored
// size is negative when the chunk is packed.
bool object_is_whole(PACKFILE* file) {
  long type = 0;
  if (!read_long(file, &type)) return false;
  while (type == DAT_PROPERTY) {
    long property_type = 0;
    long size = 0;
    if (!read_long(file, &property_type) || !read_long(file, &size) || size < 0) return false;
    if (!skip_bytes(file, size) || !read_long(file, &type)) return false;
  }
  if (type == DAT_END) return false;  // the library has no loader for it and calls none
  long stored = 0;
  long unpacked = 0;
  if (!read_long(file, &stored) || !read_long(file, &unpacked)) return false;
  return skip_bytes(file, stored < 0 ? -stored : stored);
}

}  // namespace

bool datafile_is_whole(const char* path) {
  PACKFILE* file = pack_fopen(path, F_READ_PACKED);
  if (!file) return false;
  long magic = 0;
  long count = 0;
  bool whole = read_long(file, &magic) && magic == DAT_MAGIC && read_long(file, &count) && count >= 0;
  for (long i = 0; whole && i < count; ++i) whole = object_is_whole(file);
  pack_fclose(file);
  return whole;
}

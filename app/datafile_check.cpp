#include "app/datafile_check.h"

#include <allegro.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/datafile_layout.h"
#include "app/tga_check.h"

namespace {

constexpr long kSkipBlock = 4096;
// The library's lookup by name reads a name into a fixed buffer.
constexpr long kLongestName = 255;
constexpr long kBitmapHeaderBytes = 6;
constexpr long kSampleHeaderBytes = 8;
constexpr size_t kShownNameBytes = 40;
constexpr size_t kLineBytes = 200;
constexpr long kGrabberInfo = DAT_ID('i', 'n', 'f', 'o');
constexpr long kTgaHeaderLong = static_cast<long>(kTgaHeaderBytes);

// The library's LZSS as its reader unpacks an object packed on its own: a
// ring of 4096 bytes, zeroed, written from 4078 on; a flag byte says of each
// of its next eight items whether it is a byte as it is (bit set) or two
// bytes giving a 12-bit place in the ring and a 4-bit length of 3 to 18.
// It takes no more than the object's `stored` bytes from the file.
class Unpacker {
 public:
  Unpacker(PACKFILE* file, long stored) : file_(file), left_(stored) {}

  // The next unpacked byte; false when the packed bytes end first.
  bool next(unsigned char* byte) {
    if (copy_left_ == 0 && !start_item()) return false;
    if (copy_left_ > 0) {
      *byte = ring_[copy_from_];
      copy_from_ = (copy_from_ + 1) & kRingMask;
      --copy_left_;
    } else {
      *byte = literal_;
    }
    ring_[at_] = *byte;
    at_ = (at_ + 1) & kRingMask;
    return true;
  }
  // Whether every stored byte was taken: the library goes on with the next
  // object where its unpacking stopped.
  bool took_all() const { return left_ == 0 && copy_left_ == 0; }
  // Whether the object's stored bytes ran out before the file did: its
  // sizes lie about what it unpacks to.
  bool ran_out() const { return ran_out_; }

 private:
  static constexpr int kRingBytes = 4096;
  static constexpr int kRingMask = kRingBytes - 1;
  static constexpr int kLongest = 18;

  int take() {
    if (left_ == 0) {
      ran_out_ = true;
      return -1;
    }
    --left_;
    return pack_getc(file_);  // EOF (-1) at the end of the file
  }
  // Reads the next item: a literal (copy_left_ stays 0) or a copy.
  bool start_item() {
    flags_ >>= 1;
    if ((flags_ & 0x100) == 0) {
      const int flags = take();
      if (flags < 0) return false;
      flags_ = static_cast<unsigned>(flags) | 0xff00;
    }
    const int first = take();
    if (first < 0) return false;
    if (flags_ & 1) {
      literal_ = static_cast<unsigned char>(first);
      return true;
    }
    const int second = take();
    if (second < 0) return false;
    copy_from_ = first | ((second & 0xf0) << 4);
    copy_left_ = (second & 0x0f) + 3;
    return true;
  }

  PACKFILE* file_;
  long left_;
  unsigned char ring_[kRingBytes] = {};
  int at_ = kRingBytes - kLongest;
  unsigned flags_ = 0;
  int copy_from_ = 0;
  int copy_left_ = 0;
  unsigned char literal_ = 0;
  bool ran_out_ = false;
};

// An object's data as the library's loader reads it: from the file as it
// is, or through an Unpacker for an object packed on its own.
struct ObjectData {
  PACKFILE* file;
  Unpacker* packed = nullptr;

  // `count` bytes into `into`; false when the data ends first.
  bool take(unsigned char* into, long count) {
    if (!packed) return pack_fread(into, count, file) == count;
    for (long i = 0; i < count; ++i)
      if (!packed->next(into + i)) return false;
    return true;
  }
};

// Reads past `count` bytes; false when the data ends first.
bool skip_bytes(ObjectData data, long count) {
  static unsigned char sink[kSkipBlock];
  while (count > 0) {
    long part = count < kSkipBlock ? count : kSkipBlock;
    if (!data.take(sink, part)) return false;
    count -= part;
  }
  return true;
}

// Appends `count` bytes block by block, so a size that lies costs no more
// memory than the file holds.
bool append_bytes(ObjectData data, long count, std::vector<unsigned char>* bytes) {
  while (count > 0) {
    long part = count < kSkipBlock ? count : kSkipBlock;
    size_t at = bytes->size();
    bytes->resize(at + part);
    if (!data.take(bytes->data() + at, part)) return false;
    count -= part;
  }
  return true;
}

bool read_bytes(ObjectData data, long count, std::vector<unsigned char>* bytes) {
  bytes->clear();
  return append_bytes(data, count, bytes);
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

// An object's properties, type and chunk sizes: all that comes before its data.
struct ObjectHead {
  std::vector<std::string> names;
  bool long_name = false;
  long type = 0;
  long stored = 0;
  long unpacked = 0;
};

bool read_head(PACKFILE* file, ObjectHead* head) {
  if (!read_long(file, &head->type)) return false;
  while (head->type == DAT_PROPERTY) {
    long property_type = 0;
    long size = 0;
    if (!read_long(file, &property_type) || !read_long(file, &size) || size < 0) return false;
    if (property_type == DAT_NAME && size <= kLongestName) {
      std::vector<unsigned char> name;
      if (!read_bytes({file}, size, &name)) return false;
      head->names.emplace_back(name.begin(), name.end());
    } else {
      if (property_type == DAT_NAME) head->long_name = true;
      if (!skip_bytes({file}, size)) return false;
    }
    if (!read_long(file, &head->type)) return false;
  }
  return read_long(file, &head->stored) && read_long(file, &head->unpacked);
}

// How many of a picture object's `size` bytes, of which `header` holds the
// first, a look needs: a refused header needs no more, an accepted one no
// more than its picture can take up.
long picture_bytes_to_read(const std::vector<unsigned char>& header, long size) {
  if (header.size() < kTgaHeaderBytes || tga_header_problem(header.data()))
    return static_cast<long>(header.size());
  const long largest = static_cast<long>(tga_largest_size(header.data()));
  return size < largest ? size : largest;
}

bool names_a_picture(const ObjectHead& head) {
  for (const std::string& name : head.names)
    if (is_picture_name(name.c_str())) return true;
  return false;
}

// Named as the logo and as no other picture: the one picture the game goes
// on without, so one that is no picture is taken for a missing logo.
bool names_only_the_logo(const ObjectHead& head) {
  bool logo = false;
  for (const std::string& name : head.names) {
    if (ustricmp(name.c_str(), kLogoPicture) == 0)
      logo = true;
    else if (is_picture_name(name.c_str()))
      return false;
  }
  return logo;
}

// The types the library's loader reads with a loader of its own that the
// game does not look through (a nested data file is refused on its own).
// Any other type it keeps as plain bytes.
bool has_unchecked_loader(long type) {
  for (long loaded :
       {DAT_FONT, DAT_MIDI, DAT_PATCH, DAT_FLI, DAT_RLE_SPRITE, DAT_C_SPRITE, DAT_XC_SPRITE, DAT_PALETTE})
    if (type == loaded) return true;
  return false;
}

// The structural rules that need no look at the data; nullptr when they hold.
const char* head_problem(const ObjectHead& head, int position) {
  if (head.long_name) return "a name longer than 255 bytes";
  if (head.unpacked >= 0 && head.stored != head.unpacked) return "its stored and unpacked sizes differ";
  if (head.type == DAT_FILE) return "a nested data file";
  if (has_unchecked_loader(head.type)) return "of a type the game never reads";
  if ((position == kTuneEntry || position == kFontEntry) && head.type != DAT_DATA) return "not plain data";
  if (names_a_picture(head) && !names_only_the_logo(head) && head.type != DAT_DATA)
    return "a picture that is not plain data";
  return nullptr;
}

int big_endian_word(const unsigned char* at) { return (at[0] << 8) | at[1]; }

long bitmap_pixel_bytes(int depth) {
  switch (depth) {
    case 8:
      return 1;
    case 15:
    case 16:
      return 2;
    case 24:
      return 3;
    case 32:
      return 4;
    default:
      return 0;
  }
}

const char* bitmap_problem(const std::vector<unsigned char>& header, long size) {
  const int depth = big_endian_word(&header[0]);
  const long width = big_endian_word(&header[2]);
  const long height = big_endian_word(&header[4]);
  const long pixel_bytes = bitmap_pixel_bytes(depth);
  if (pixel_bytes == 0) return "a bitmap of a depth the library lacks";
  if (width == 0 || height == 0) return "a bitmap without pixels";
  if (width * height > kMaxPicturePixels) return "a bitmap larger than the game accepts";
  if (width * height * pixel_bytes != size - kBitmapHeaderBytes)
    return "a bitmap whose size disagrees with its data";
  return nullptr;
}

// The library's sample loader makes a sample as long as the header says and
// reads that much: the header must agree with the data that follows it.
const char* sample_problem(const std::vector<unsigned char>& header, long size) {
  int bits = static_cast<int16_t>(big_endian_word(&header[0]));
  const long channels = bits < 0 ? 2 : 1;
  if (bits < 0) bits = -bits;
  const long length = (static_cast<long>(big_endian_word(&header[4])) << 16) | big_endian_word(&header[6]);
  if (bits != 8 && bits != 16) return "a sample of a depth the library lacks";
  if (length * channels * (bits / 8) != size - kSampleHeaderBytes)
    return "a sample whose size disagrees with its data";
  return nullptr;
}

// The log shows names and types as they are, but never a control character.
std::string printable(std::string text) {
  for (char& c : text)
    if (!std::isprint(static_cast<unsigned char>(c))) c = '?';
  return text;
}

class ObjectWalk {
 public:
  explicit ObjectWalk(PACKFILE* file) : file_(file) {}

  // The data of the objects looked at so far, in bytes.
  long held_bytes() const { return held_bytes_; }
  // Whether the logo can be read as a picture: there is one, and no object
  // named as the logo is no picture.
  bool logo_readable() const { return logo_seen_ && !logo_no_picture_; }

  DatafileVerdict check(int position, std::string* problem) {
    ObjectHead head;
    // The end type has no loader in the library, which calls none.
    if (!read_head(file_, &head) || head.type == DAT_END || head.stored < 0)
      return DatafileVerdict::kUnreadable;
    const char* why = head_problem(head, position);
    // An object packed on its own is judged by what it unpacks to.
    const bool packed = head.unpacked < 0;
    const long size = packed ? -head.unpacked : head.stored;
    Unpacker unpacker(file_, head.stored);
    data_source_ = {file_, packed ? &unpacker : nullptr};
    // A packed file may hold far more than its size on disk.
    if (!why && size > kMaxDatafileBytes - held_bytes_) why = "more than 64 MiB of data in all";
    bool whole = true;
    if (!why && head.type == DAT_BITMAP && size < kBitmapHeaderBytes) {
      why = "a bitmap without a header";
    } else if (!why && head.type == DAT_BITMAP) {
      whole = read_bytes(data_source_, kBitmapHeaderBytes, &data_) &&
              skip_bytes(data_source_, size - kBitmapHeaderBytes);
      if (whole) why = bitmap_problem(data_, size);
    } else if (!why && head.type == DAT_SAMPLE && size < kSampleHeaderBytes) {
      why = "a sample without a header";
    } else if (!why && head.type == DAT_SAMPLE) {
      whole = read_bytes(data_source_, kSampleHeaderBytes, &data_) &&
              skip_bytes(data_source_, size - kSampleHeaderBytes);
      if (whole) why = sample_problem(data_, size);
    } else if (!why && names_a_picture(head) && head.type == DAT_DATA) {
      whole = read_picture(size, &why);
      if (whole && names_only_the_logo(head)) note_logo(&why);
    } else if (!why) {
      whole = skip_bytes(data_source_, size);
    }
    if (!whole && !unpacker.ran_out()) return DatafileVerdict::kUnreadable;
    if (!why && packed && (!whole || !unpacker.took_all())) why = "its packed data is not as long as it says";
    if (names_only_the_logo(head) && head.type != DAT_DATA) logo_no_picture_ = true;
    held_bytes_ += size;
    if (!why) return DatafileVerdict::kUsable;
    describe(position, head, why, problem);
    return DatafileVerdict::kRefused;
  }

 private:
  static void describe(int position, const ObjectHead& head, const char* why, std::string* problem) {
    std::string type;
    for (int k = 0; k < 4; ++k) type += static_cast<char>((head.type >> (24 - 8 * k)) & 0xFF);
    const std::string name = head.names.empty() ? "" : head.names.front().substr(0, kShownNameBytes);
    char line[kLineBytes];
    std::snprintf(line, sizeof line, "object %d (\"%s\", type '%s') refused: %s", position,
                  printable(name).c_str(), printable(type).c_str(), why);
    *problem = line;
  }

  // The header first, and then only as many bytes as it allows: an object
  // that claims more costs no more memory than its picture could.
  bool read_picture(long size, const char** why) {
    const long header_bytes = size < kTgaHeaderLong ? size : kTgaHeaderLong;
    if (!read_bytes(data_source_, header_bytes, &data_)) return false;
    const long wanted = picture_bytes_to_read(data_, size);
    if (!append_bytes(data_source_, wanted - header_bytes, &data_) ||
        !skip_bytes(data_source_, size - wanted))
      return false;
    *why = tga_problem(data_.data(), data_.size());
    return true;
  }

  // A logo that is no picture at all is a missing logo; one whose header
  // lies about a picture is refused as any picture is.
  void note_logo(const char** why) {
    if (*why && tga_is_no_picture(data_.data(), data_.size())) {
      *why = nullptr;
      logo_no_picture_ = true;
    } else if (!*why) {
      logo_seen_ = true;
    }
  }

  PACKFILE* file_;
  ObjectData data_source_{nullptr};  // the data of the object being looked at
  std::vector<unsigned char> data_;
  long held_bytes_ = 0;
  bool logo_seen_ = false;
  bool logo_no_picture_ = false;
};

// Opening a FIFO for reading would wait for a writer, and reading a device
// may never end: only a regular file is looked at, and the look never blocks.
// Its size in bytes, or -1 when it is no regular file.
long long regular_file_size(const char* path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status;
  const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  close(fd);
  return regular ? static_cast<long long>(status.st_size) : -1;
}

DatafileVerdict walk_objects(PACKFILE* file, std::string* problem, long* held_bytes, bool* logo_readable) {
  long magic = 0;
  long count = 0;
  if (!read_long(file, &magic) || magic != DAT_MAGIC || !read_long(file, &count) || count < 0)
    return DatafileVerdict::kUnreadable;
  ObjectWalk walk(file);
  for (long i = 0; i < count; ++i) {
    const DatafileVerdict verdict = walk.check(static_cast<int>(i), problem);
    if (verdict != DatafileVerdict::kUsable) return verdict;
  }
  // The library's lookup by name ignores the count and reads on to the end
  // of the file, so nothing may follow the last object.
  char extra = 0;
  if (pack_fread(&extra, 1, file) == 1) {
    *problem = "refused: bytes after its last object";
    return DatafileVerdict::kRefused;
  }
  if (held_bytes) *held_bytes = walk.held_bytes();
  if (logo_readable) *logo_readable = walk.logo_readable();
  return DatafileVerdict::kUsable;
}

}  // namespace

DatafileVerdict check_datafile(const char* path, std::string* problem, long* held_bytes,
                               bool* logo_readable) {
  const long long size = regular_file_size(path);
  if (size < 0) return DatafileVerdict::kUnreadable;
  if (size > kMaxDatafileBytes) {
    *problem = "refused: larger than 64 MiB";
    return DatafileVerdict::kRefused;
  }
  PACKFILE* file = pack_fopen(path, F_READ_PACKED);
  if (!file) return DatafileVerdict::kUnreadable;
  const DatafileVerdict verdict = walk_objects(file, problem, held_bytes, logo_readable);
  pack_fclose(file);
  return verdict;
}

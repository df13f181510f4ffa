/*
 * Judges from raw bytes whether a TGA picture can be given to the library's reader. The header is
 * decoded into one struct, its type, colour map and size are tested, and then the pixel data is
 * measured against the bytes present. Problems come back as constant text, with null meaning none
 * was found. No state is kept between calls. The functions that take no size need a whole header
 * at the pointer, so a caller has to check the length first.
 */
#include "app/tga_check.h"

namespace {

constexpr int kPaletteEntries = 256;  // the library's palette array
constexpr int kRunLength = 0x80;
constexpr int kCountMask = 0x7F;

enum ImageType { kColourMapped = 1, kTrueColour = 2, kGrey = 3 };
// A flag on top of the three types: type byte 10 is 8 + 2, a run-length encoded true-colour
// picture.
constexpr int kRunLengthEncoded = 8;

struct TgaHeader {
  int id_length;
  int map_type;
  int image_type;
  bool encoded;
  int map_first;
  int map_length;
  int map_entry_bits;
  int width;
  int height;
  int bits;
};

// Low byte first: 0x40, 0x01 gives 64 + 256 = 320.
int little_endian(const unsigned char* at) { return at[0] | (at[1] << 8); }

TgaHeader read_header(const unsigned char* bytes) {
  TgaHeader header;
  header.id_length = bytes[0];
  header.map_type = bytes[1];
  header.image_type = bytes[2] & ~kRunLengthEncoded;
  header.encoded = (bytes[2] & kRunLengthEncoded) != 0;
  header.map_first = little_endian(bytes + 3);
  header.map_length = little_endian(bytes + 5);
  header.map_entry_bits = bytes[7];
  header.width = little_endian(bytes + 12);
  header.height = little_endian(bytes + 14);
  header.bits = bytes[16];
  return header;
}

// Rounds up to whole bytes, so 15 bits take 2.
int bytes_per_pixel(int bits) { return (bits + 7) / 8; }

bool is_true_colour_depth(int bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

const char* type_problem(const TgaHeader& header) {
  switch (header.image_type) {
    case kColourMapped:
      if (header.map_type != 1) return "a colour-mapped TGA picture without a colour map";
      return header.bits == 8 ? nullptr : "a colour-mapped TGA picture not at 8 bits";
    case kTrueColour:
      return is_true_colour_depth(header.bits) ? nullptr
                                               : "a true-colour TGA picture at a depth the library lacks";
    case kGrey:
      return header.bits == 8 ? nullptr : "a grey TGA picture not at 8 bits";
    default:
      return "not a TGA picture type the library reads";
  }
}

// A true-colour or grey picture may carry a map too, and it must pass the same tests. Map type 0
// can pass here because type_problem has already refused a colour-mapped picture without a map.
const char* colour_map_problem(const TgaHeader& header) {
  if (header.map_type == 0) return nullptr;
  if (header.map_type != 1) return "a TGA colour map of an unknown kind";
  if (!is_true_colour_depth(header.map_entry_bits)) return "a TGA colour map at a depth the library lacks";
  if (header.map_first + header.map_length > kPaletteEntries) return "a TGA colour map beyond 256 entries";
  return nullptr;
}

// The run-length packets of every line end exactly at the line's end and
// stay within the bytes present.
bool runs_fit(const unsigned char* pixels, size_t size, const TgaHeader& header) {
  const size_t pixel_bytes = bytes_per_pixel(header.bits);
  size_t at = 0;
  for (int line = 0; line < header.height; ++line) {
    int done = 0;
    while (done < header.width) {
      if (at >= size) return false;
      const int packet = pixels[at++];
      const int count = (packet & kCountMask) + 1;
      // A repeat packet stores one pixel whatever its count: at 24 bits, 0x83 covers 4 pixels with
      // 3 bytes, while 0x03 covers 4 with 12.
      const size_t data = (packet & kRunLength) ? pixel_bytes : pixel_bytes * count;
      // The subtraction cannot wrap, since `at` never passes `size`.
      if (done + count > header.width || size - at < data) return false;
      at += data;
      done += count;
    }
  }
  return true;
}

// Where the pixels begin: after the header, the id and the colour map.
size_t pixels_offset(const TgaHeader& header) {
  size_t at = kTgaHeaderBytes + header.id_length;
  if (header.map_type == 1)
    at += static_cast<size_t>(header.map_length) * bytes_per_pixel(header.map_entry_bits);
  return at;
}

}  // namespace

const char* tga_header_problem(const unsigned char* bytes) {
  const TgaHeader header = read_header(bytes);
  if (const char* problem = type_problem(header)) return problem;
  if (const char* problem = colour_map_problem(header)) return problem;
  const long pixels = static_cast<long>(header.width) * header.height;
  // One test covers a zero width and a zero height.
  if (pixels == 0) return "a TGA picture without pixels";
  if (pixels > kMaxPicturePixels) return "a TGA picture larger than the game accepts";
  return nullptr;
}

// An upper bound from the header alone, reached when every packet holds one pixel: 100 encoded
// pixels at 24 bits count as 400 bytes, not 300.
size_t tga_largest_size(const unsigned char* bytes) {
  const TgaHeader header = read_header(bytes);
  const size_t pixels = static_cast<size_t>(header.width) * header.height;
  // A run-length packet adds one byte to at least one pixel.
  const size_t pixel_bytes = bytes_per_pixel(header.bits) + (header.encoded ? 1 : 0);
  return pixels_offset(header) + pixels * pixel_bytes;
}

// Looks at the type only: a known type at an unsupported depth is still a picture here, though
// tga_problem refuses it.
bool tga_is_no_picture(const unsigned char* bytes, size_t size) {
  if (size < kTgaHeaderBytes) return true;
  const int type = read_header(bytes).image_type;
  return type != kColourMapped && type != kTrueColour && type != kGrey;
}

const char* tga_problem(const unsigned char* bytes, size_t size) {
  if (size < kTgaHeaderBytes) return "shorter than a TGA header";
  if (const char* problem = tga_header_problem(bytes)) return problem;
  const TgaHeader header = read_header(bytes);
  const long pixels = static_cast<long>(header.width) * header.height;
  const size_t at = pixels_offset(header);
  // Must come before the subtraction below, which would otherwise wrap to a huge count.
  if (at > size) return "a TGA id or colour map beyond the bytes present";
  const size_t left = size - at;
  if (header.encoded)
    return runs_fit(bytes + at, left, header) ? nullptr : "TGA runs beyond a line or the bytes present";
  const size_t needed = static_cast<size_t>(pixels) * bytes_per_pixel(header.bits);
  // Spare bytes after the pixels are accepted.
  return needed <= left ? nullptr : "TGA pixels beyond the bytes present";
}

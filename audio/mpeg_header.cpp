// The MPEG audio frame header: sync word, version, layer, bitrate, sample
// rate and mode in four big-endian bytes.
#include "audio/mpeg_header.h"

// ---- Tables ---------------------------------------------------------------

namespace {

// Bits per second by [lsf][layer - 1][bitrate index]; index 0 is free format.
const int kBitrates[2][3][15] = {
    {{0, 32000, 64000, 96000, 128000, 160000, 192000, 224000, 256000, 288000, 320000, 352000, 384000, 416000,
      448000},
     {0, 32000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000, 192000, 224000, 256000, 320000,
      384000},
     {0, 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000, 192000, 224000, 256000,
      320000}},
    {{0, 32000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 144000, 160000, 176000, 192000, 224000,
      256000},
     {0, 8000, 16000, 24000, 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 144000, 160000},
     {0, 8000, 16000, 24000, 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 144000,
      160000}}};

const int kSampleRates[3] = {44100, 48000, 32000};  // MPEG-1; halved for MPEG-2, quartered for 2.5

const int kLayerIOSlotBytes = 4;

}  // namespace

// ---- Declarations -----------------------------------------------------------

static int parse_fixed_fields(const unsigned char* data, MpegHeader* header);  // 0 when not a header
static int slot_factor(const MpegHeader* header);  // bytes per (bitrate / rate) in one frame
static int length_for_bitrate(const MpegHeader* header, int bitrate);
static int bitrate_for_length(const MpegHeader* header, int length);
static int find_free_format_length(const unsigned char* data, int count, const MpegHeader* header);
static int padding_bytes(const MpegHeader* header);  // the padding slot, when the frame has one

// ---- Definitions ------------------------------------------------------------

static int parse_fixed_fields(const unsigned char* data, MpegHeader* header) {
  // The sync word is eleven set bits: the whole first byte and the top three bits of the second.
  if (data[0] != 0xFF || (data[1] & 0xE0) != 0xE0) return 0;
  const int version = (data[1] >> 3) & 3;  // 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
  const int layer_code = (data[1] >> 1) & 3;
  const int bitrate_index = data[2] >> 4;
  const int rate_index = (data[2] >> 2) & 3;
  const int emphasis = data[3] & 3;
  // Reserved codes are refused before anything is written to the header. This also keeps the table
  // lookups below in range: layer 1 to 3, bitrate index 0 to 14, rate index 0 to 2.
  if (version == 1 || layer_code == 0 || bitrate_index == 15 || rate_index == 3 || emphasis == 2) return 0;
  header->lsf = version == 3 ? 0 : 1;
  header->mpeg25 = version == 0 ? 1 : 0;
  header->layer_code = layer_code;
  header->layer = 4 - layer_code;
  header->crc = (data[1] & 1) ? 0 : 1;
  header->bitrate_index = bitrate_index;
  header->sample_rate_index = rate_index;
  header->padding = (data[2] >> 1) & 1;
  header->private_bit = data[2] & 1;
  header->mode = data[3] >> 6;
  header->mode_extension = (data[3] >> 4) & 3;
  header->copyright = (data[3] >> 3) & 1;
  header->original = (data[3] >> 2) & 1;
  header->emphasis = emphasis;
  // MPEG-2 shifts by one and MPEG-2.5, which sets both flags, by two: index 0 gives 44100, 22050
  // or 11025 Hz.
  header->sample_rate = kSampleRates[rate_index] >> (header->lsf + header->mpeg25);
  header->channels = header->mode == 3 ? 1 : 2;
  header->samples_per_frame = header->layer == 1 ? 384 : (header->layer == 3 && header->lsf) ? 576 : 1152;
  header->bitrate = kBitrates[header->lsf][header->layer - 1][bitrate_index];
  return 1;
}

static int slot_factor(const MpegHeader* header) {
  if (header->layer == 1) return 12 * kLayerIOSlotBytes;
  return header->samples_per_frame / 8;
}

static int length_for_bitrate(const MpegHeader* header, int bitrate) {
  if (header->layer == 1) return (12 * bitrate / header->sample_rate) * kLayerIOSlotBytes;
  // Layer III at 128000 bit/s and 44100 Hz: 144 * 128000 / 44100 is 417 bytes, the fraction
  // dropped.
  return static_cast<int>(static_cast<long long>(slot_factor(header)) * bitrate / header->sample_rate);
}

// The inverse of length_for_bitrate, used for free format, where the header names no bitrate. Both
// directions round down, so the result can fall a little short: 417 bytes at 44100 Hz with factor
// 144 give 127706, not 128000.
static int bitrate_for_length(const MpegHeader* header, int length) {
  return static_cast<int>(static_cast<long long>(length) * header->sample_rate / slot_factor(header));
}

static int padding_bytes(const MpegHeader* header) {
  return header->padding * (header->layer == 1 ? kLayerIOSlotBytes : 1);
}

static int find_free_format_length(const unsigned char* data, int count, const MpegHeader* header) {
  // The last offset tried must leave four readable bytes, since parse_fixed_fields looks at a
  // whole header.
  const int limit = count - 4 < kMpegMaxFrameBytes ? count - 4 : kMpegMaxFrameBytes;
  const int padding = padding_bytes(header);
  MpegHeader next;
  // The search starts behind this frame's own header and padding, so the length returned is at
  // least four and never mistaken for the 0 that means failure.
  for (int offset = 4 + padding; offset <= limit; ++offset) {
    if (!parse_fixed_fields(data + offset, &next)) continue;
    // Frame data can imitate a sync word, so a candidate must also agree in version, layer, sample
    // rate, free format and channel count.
    if (mp3_header_same_stream(header, &next) && next.channels == header->channels) {
      // The padding is taken off because it varies from frame to frame while the free-format
      // length is kept without it: a next header at 418 after a padded layer III frame gives 417.
      return offset - padding;
    }
  }
  return 0;
}

int mp3_header_read_known(const unsigned char* data, int count, int free_format_length, MpegHeader* header) {
  if (data == nullptr || count < 4 || !parse_fixed_fields(data, header)) return 0;
  if (header->bitrate_index == 0) {
    // By now the fixed fields are already stored in the caller's header, even though the result is
    // 0.
    if (free_format_length <= 0) return 0;
    header->frame_length = free_format_length;
    header->bitrate = bitrate_for_length(header, free_format_length);
  } else {
    header->frame_length = length_for_bitrate(header, header->bitrate);
  }
  return header->frame_length;
}

int mp3_header_read(const unsigned char* data, int count, MpegHeader* header) {
  // Parsing goes into a local copy first, so a failed read leaves the caller's header as it was.
  // The final call parses the same bytes again into the caller's header and sets length and
  // bitrate.
  MpegHeader parsed;
  if (data == nullptr || count < 4 || !parse_fixed_fields(data, &parsed)) return 0;
  int free_length = 0;
  if (parsed.bitrate_index == 0) {
    free_length = find_free_format_length(data, count, &parsed);
    if (free_length == 0) return 0;
  }
  return mp3_header_read_known(data, count, free_length, header);
}

int mp3_header_same_stream(const MpegHeader* a, const MpegHeader* b) {
  // Bitrate values and channel modes are left out of the comparison, so a stream with a varying
  // bitrate still counts as one; only the change to or from free format separates two headers.
  return a->lsf == b->lsf && a->mpeg25 == b->mpeg25 && a->layer == b->layer &&
         a->sample_rate_index == b->sample_rate_index && (a->bitrate_index == 0) == (b->bitrate_index == 0);
}

int mp3_header_frame_bytes(const MpegHeader* header) { return header->frame_length + padding_bytes(header); }

int mp3_header_min_frame_length(const MpegHeader* header) {
  if (header->bitrate_index == 0) return header->frame_length;
  // Index 1 is the lowest bitrate in each row. MPEG-1 layer III at 44100 Hz has 32000 bit/s there,
  // which gives 104 bytes.
  return length_for_bitrate(header, kBitrates[header->lsf][header->layer - 1][1]);
}

int mp3_header_xing_offset(const MpegHeader* header) {
  // Each distance is the four header bytes plus the layer III side information: 9 or 17 bytes
  // here, 17 or 32 for MPEG-1 below.
  if (header->lsf) return header->mode == 3 ? 13 : 21;
  return header->mode == 3 ? 21 : 36;
}

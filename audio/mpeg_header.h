// Our own reader of MPEG audio frame headers: the fields of the 4-byte
// header, the frame length and the bitrate, free-format streams included.
#pragma once

// One parsed frame header. Numbers are as the header gives them, plus the
// values they stand for.
struct MpegHeader {
  int lsf;                // 1 for MPEG-2 and MPEG-2.5 (the header's id bit is 0), 0 for MPEG-1
  int mpeg25;             // 1 for MPEG-2.5
  int layer_code;         // the header's 2-bit layer field: 3 layer I, 2 layer II, 1 layer III
  int layer;              // 1, 2 or 3
  int crc;                // 1 when a 16-bit CRC follows the header (protection bit 0)
  int bitrate_index;      // 0 for free format, 1..14
  int sample_rate_index;  // 0..2
  int padding;            // 1 when the frame carries one extra slot
  int private_bit;
  int mode;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
  int mode_extension;
  int copyright;
  int original;
  int emphasis;
  int sample_rate;        // Hz
  int channels;           // 1 or 2
  int samples_per_frame;  // per channel: 384, 1152 or 576
  int frame_length;       // bytes without the padding slot
  int bitrate;            // bits per second
};

// Largest frame the decoder library accepts; free-format searches stop here.
constexpr int kMpegMaxFrameBytes = 3456;

// Reads the header at `data` (`count` bytes readable). For a free-format
// header the frame length is found by looking for the next header of the
// same stream within the readable bytes. Returns the frame length without
// padding (also stored in `header`), or 0 when the bytes do not begin with
// a valid header or a free-format frame's end cannot be found.
int mp3_header_read(const unsigned char* data, int count, MpegHeader* header);

// Like mp3_header_read, but a free-format frame takes `free_format_length`
// (its length without padding) instead of being measured. 0 when no header.
int mp3_header_read_known(const unsigned char* data, int count, int free_format_length, MpegHeader* header);

// 1 when both headers belong to one stream: same MPEG version, layer and
// sample rate, and both free format or neither.
int mp3_header_same_stream(const MpegHeader* a, const MpegHeader* b);

// Bytes of the whole frame: the length without padding plus the padding slot.
int mp3_header_frame_bytes(const MpegHeader* header);

// Shortest frame any header of this stream can describe (lowest bitrate, no
// padding); for free format, the header's own frame length.
int mp3_header_min_frame_length(const MpegHeader* header);

// Distance of a Xing tag from the frame's first byte: 36 or 21 for MPEG-1
// (stereo modes, mono), 21 or 13 for MPEG-2 and MPEG-2.5.
int mp3_header_xing_offset(const MpegHeader* header);

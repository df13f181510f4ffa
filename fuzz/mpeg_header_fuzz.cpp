// Fuzz target: the MPEG frame-header and Xing readers on arbitrary bytes.
// Besides memory errors it checks what every reader of a header relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "audio/mpeg_header.h"
#include "audio/xing_header.h"

static void require(bool holds) {
  if (!holds) std::abort();
}

// Called only with a nonzero length. The frame length must lie between the header's own minimum
// and its byte bound, so that buffers sized by that bound can hold the frame.
static void check_header(const MpegHeader& header, int length) {
  require(length == header.frame_length && length > 0);
  require(header.layer >= 1 && header.layer <= 3);
  require(header.channels == 1 || header.channels == 2);
  require(header.samples_per_frame == 384 || header.samples_per_frame == 576 ||
          header.samples_per_frame == 1152);
  require(header.sample_rate >= 8000 && header.sample_rate <= 48000);
  require(header.bitrate > 0);
  require(mp3_header_frame_bytes(&header) >= length);
  require(mp3_header_min_frame_length(&header) > 0);
  require(mp3_header_min_frame_length(&header) <= length);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Capped at 1 MiB before narrowing, so the cast to int cannot overflow.
  const int count = size > 0x100000 ? 0x100000 : static_cast<int>(size);
  MpegHeader header;
  const int length = mp3_header_read(data, count, &header);
  if (length == 0) return 0;
  check_header(header, length);
  // Index 0 is MPEG's free format, which states no bitrate to compute a length from, so the length
  // is held to a fixed ceiling.
  if (header.bitrate_index == 0) require(length <= kMpegMaxFrameBytes);
  Mp3XingHeader xing;
  if (mp3_xing_read(data, count, &header, &xing)) {
    // The last frame number is deliberately huge; even then the offset may reach `count` but not
    // pass it.
    for (int frame : {0, 1, 50, 1000000}) {
      const int offset = mp3_xing_frame_offset(&xing, frame, count);
      require(offset >= 0 && offset <= count);
    }
  }
  return 0;
}

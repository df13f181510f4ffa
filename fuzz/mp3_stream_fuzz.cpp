// Fuzz target: the block-fed stream over arbitrary bytes. The first byte
// chooses the block size, looping, the rate reduction and the mono flag;
// the rest is the file, fed in blocks (from its start again whenever the
// stream asks) while a bounded number of buffers is decoded, with a seek
// half way whose offset is fed from.
#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/mp3_stream.h"

namespace {

constexpr int kBuffers = 24;
constexpr int kFramesPerBuffer = 3;
const int kBlockSizes[4] = {512, 1024, 4096, 8192};

struct Feeder {
  const uint8_t* file;
  size_t size;
  size_t fed;

  void feed(Mp3Stream* stream, int block_size) {
    while (void* block = mp3_stream_block_to_fill(stream)) {
      if (mp3_stream_wants_start(stream)) fed = 0;
      const size_t bytes = std::min(size - fed, static_cast<size_t>(block_size));
      std::memcpy(block, file + fed, bytes);
      fed += bytes;
      mp3_stream_block_filled(stream, static_cast<int>(bytes));
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return install_allegro(SYSTEM_NONE, &errno, atexit) == 0 ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 0x1000000) return 0;
  const int block_size = kBlockSizes[data[0] & 3];
  const int loop = (data[0] >> 2) & 1;
  const int reduction = ((data[0] >> 3) & 3) % 3;
  const int mono = (data[0] >> 5) & 1;
  Feeder feeder{data + 1, size - 1, std::min(size - 1, static_cast<size_t>(block_size))};
  std::vector<unsigned char> first(block_size, 0);
  std::memcpy(first.data(), feeder.file, feeder.fed);
  Mp3Stream* stream =
      mp3_create_stream_ex(first.data(), block_size, static_cast<int>(feeder.size), reduction, mono);
  if (stream == nullptr) return 0;
  mp3_stream_set_loop(stream, loop);
  for (int i = 0; i < kBuffers; ++i) {
    feeder.feed(stream, block_size);
    if (i == kBuffers / 2) {
      const int offset = mp3_stream_seek_frames(stream, data[size - 1]);
      if (offset >= 0) feeder.fed = std::min(static_cast<size_t>(offset), feeder.size);
      continue;
    }
    if (stream->decoded_bytes_per_frame <= 0) continue;
    std::vector<unsigned char> buffer(kFramesPerBuffer *
                                      static_cast<size_t>(stream->decoded_bytes_per_frame));
    mp3_stream_fill_buffer(stream, buffer.data(), kFramesPerBuffer);
    mp3_stream_pos_ms(stream);
  }
  mp3_destroy_stream(stream);
  return 0;
}

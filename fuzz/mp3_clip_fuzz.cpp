// Fuzz target: a clip made from arbitrary bytes (the first byte chooses the
// rate reduction and the mono flag), decoded whole into a sample, then a
// few stream buffers after a seek. Allegro runs without a system driver:
// create_sample needs no display.
#include <allegro.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/mp3.h"

namespace {

// Samples larger than this are not decoded: a fuzz input may announce a
// long (if silent) tune, and the point is the parsing, not the allocation.
constexpr long long kMaxSampleBytes = 32 << 20;

void decode_some_buffers(Mp3Clip* clip, int seek_to) {
  std::vector<unsigned char> buffer(3 * static_cast<size_t>(clip->decoded_bytes_per_frame));
  mp3_clip_seek_frames(clip, seek_to, 0);
  for (int i = 0; i < 3; ++i) mp3_clip_fill_buffer(clip, buffer.data(), 3);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return install_allegro(SYSTEM_NONE, &errno, atexit) == 0 ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 0x1000000) return 0;
  const int reduction = data[0] % 3;
  const int mono = (data[0] / 3) % 2;
  Mp3Clip* clip = mp3_create_clip_ex(data + 1, static_cast<int>(size - 1), reduction, mono);
  if (clip == nullptr) return 0;
  const long long expected = static_cast<long long>(clip->total_frames) * clip->decoded_bytes_per_frame;
  if (expected <= kMaxSampleBytes) {
    SAMPLE* sample = mp3_clip_to_sample(clip);
    if (sample != nullptr) destroy_sample(sample);
  }
  decode_some_buffers(clip, data[0]);
  mp3_destroy_clip(clip);
  return 0;
}

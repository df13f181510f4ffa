// Sign flipping and silence for unsigned 16-bit PCM.
#include "audio/pcm_buffer.h"

#include <cstdint>
#include <cstring>

void mp3_pcm_to_unsigned(void* data, long long bytes) {
  unsigned char* p = static_cast<unsigned char*>(data);
  const long long words = bytes / 4;
  for (long long i = 0; i < words; ++i) {
    uint32_t word;
    // Copying through memcpy lets the buffer start at any alignment.
    std::memcpy(&word, p + i * 4, 4);
    word ^= 0x80008000u;
    std::memcpy(p + i * 4, &word, 4);
  }
  // With 6 bytes, one word is done above and the last value here; a single odd byte at the end
  // stays unchanged.
  if (bytes % 4 >= 2) {
    uint16_t value;
    std::memcpy(&value, p + words * 4, 2);
    value ^= 0x8000u;
    std::memcpy(p + words * 4, &value, 2);
  }
}

void mp3_pcm_silence(void* data, long long bytes) {
  std::memset(data, 0, bytes);
  // Zeros are signed silence; the flip turns each into 0x8000.
  mp3_pcm_to_unsigned(data, bytes);
}

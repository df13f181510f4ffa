/*
 * Fetches encoded MP3 bytes and PCM to compare them with. Encoded bytes come from fixtures or are
 * built in memory, and the expected PCM comes from running mpg123 in a shell and reading its
 * standard output. In-memory bytes take the same route through a temporary file. Failures give
 * empty vectors rather than errors, so a caller should check for emptiness before comparing.
 */
#include "tests/audio/mp3_test_support.h"

#include <allegro.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "audio/mpeg_header.h"
#include "tests/support/shell_quote.h"

std::string fixture_path(const std::string& name) { return std::string(BRAMWICK_MP3_FIXTURES) + "/" + name; }

Bytes read_fixture(const std::string& name) {
  std::ifstream in(fixture_path(name), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Pcm reference_pcm_of_file(const std::string& path, const std::string& options) {
  const std::string command =
      "mpg123 --no-gapless -q -s " + options + " " + shell_quoted(path) + " 2>/dev/null";
  Pcm pcm;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return pcm;
  int16_t chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, sizeof chunk[0], 4096, pipe)) > 0)
    pcm.insert(pcm.end(), chunk, chunk + got);
  pclose(pipe);
  return pcm;
}

Pcm reference_pcm(const Bytes& bytes, const std::string& options) {
  char path[] = "/tmp/bramwick-mp3-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return Pcm();
  // A failed or short write gives an empty result, so the decoder never runs on a truncated
  // stream.
  const bool wrote = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  Pcm pcm = wrote ? reference_pcm_of_file(path, options) : Pcm();
  unlink(path);
  return pcm;
}

Pcm signed_pcm_of_buffer(const void* data, int bytes) {
  Pcm pcm(bytes / 2);
  std::memcpy(pcm.data(), data, pcm.size() * 2);
  // Flipping the top bit maps unsigned to signed: 0x8000 becomes 0 and 0x0000 becomes -32768.
  for (int16_t& value : pcm) value = static_cast<int16_t>(static_cast<uint16_t>(value) ^ 0x8000u);
  return pcm;
}

Pcm signed_pcm_of(const SAMPLE* sample) {
  // The length counts one value per channel, so stereo holds twice as many values.
  const int values = sample->len * (sample->stereo ? 2 : 1);
  return signed_pcm_of_buffer(sample->data, values * 2);
}

Bytes without_info_tag(Bytes file) {
  static const unsigned char kInfo[] = {'I', 'n', 'f', 'o'};
  // Only the first 64 bytes are searched, and four bytes replace four, so frame offsets stay
  // unchanged.
  auto tag = std::search(file.begin(), file.begin() + std::min<size_t>(file.size(), 64), kInfo, kInfo + 4);
  if (tag != file.begin() + std::min<size_t>(file.size(), 64)) std::copy_n("Junk", 4, tag);
  return file;
}

std::vector<int> frame_offsets(const Bytes& audio) {
  std::vector<int> offsets;
  int at = 0;
  MpegHeader header;
  while (at < static_cast<int>(audio.size()) &&
         mp3_header_read(audio.data() + at, static_cast<int>(audio.size()) - at, &header) != 0) {
    offsets.push_back(at);
    at += mp3_header_frame_bytes(&header);
  }
  return offsets;
}

Bytes silent_frame() {
  // 144 * 128000 / 44100 is 417.96, cut to 417 without padding; zeroed side information means no
  // coded spectrum.
  Bytes frame(417, 0);
  frame[0] = 0xFF;
  frame[1] = 0xFB;
  frame[2] = 0x90;
  frame[3] = 0x44;
  return frame;
}

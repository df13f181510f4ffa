// Helpers for the MP3 tests: fixture bytes, the reference decoder's output
// (the mpg123 program over the same library), and the frames of a file.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/mp3.h"

using Bytes = std::vector<unsigned char>;
using Pcm = std::vector<int16_t>;

struct ClipDeleter {
  void operator()(Mp3Clip* clip) const { mp3_destroy_clip(clip); }
};
struct SampleDeleter {
  void operator()(SAMPLE* sample) const { destroy_sample(sample); }
};
using ClipPtr = std::unique_ptr<Mp3Clip, ClipDeleter>;
using SamplePtr = std::unique_ptr<SAMPLE, SampleDeleter>;

// A clip over `bytes` (which must outlive it), or null.
inline ClipPtr clip_of(const Bytes& bytes) {
  return ClipPtr(mp3_create_clip(bytes.data(), static_cast<int>(bytes.size())));
}

// Path of a file under tests/fixtures/mp3.
std::string fixture_path(const std::string& name);
// Whole contents of a fixture (empty when missing).
Bytes read_fixture(const std::string& name);
// The file with its encoder tag frame's "Info" mark defaced, so that the
// layer sees a plain constant-bitrate stream without a frame count or table.
Bytes without_info_tag(Bytes file);

// `mpg123 --no-gapless -s [options] FILE`: the reference decoder's signed
// 16-bit output for a file, or for bytes written to a temporary file.
Pcm reference_pcm_of_file(const std::string& path, const std::string& options = "");
Pcm reference_pcm(const Bytes& bytes, const std::string& options = "");

// A sample's values turned back into signed PCM (the top bit flipped back).
Pcm signed_pcm_of(const SAMPLE* sample);
// Values in an unsigned 16-bit buffer of `bytes` bytes, flipped back.
Pcm signed_pcm_of_buffer(const void* data, int bytes);

// Offsets of every frame in audio data that starts with a frame, found by
// walking frame lengths from the start.
std::vector<int> frame_offsets(const Bytes& audio);

// A 128 kbit/s 44.1 kHz joint-stereo Layer III frame of 417 bytes (no
// padding) that decodes to silence.
Bytes silent_frame();

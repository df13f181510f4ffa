// What an Mp3Stream can tell about itself and its playback.
#include "audio/mp3_stream.h"
#include "audio/stream_player.h"

// ---- Queries ------------------------------------------------------------------------------

double mp3_stream_ms_per_frame(const Mp3Stream* stream) {
  // Anything but 1 counts as unknown, so a first frame still to come and one that was never found
  // both give -1, and first_header is read only once it describes a frame.
  if (stream == nullptr || stream->format_known != 1) return -1;
  // For 1152 samples at 44100 Hz this is about 26.12 ms.
  return stream->first_header.samples_per_frame * 1000.0 / stream->first_header.sample_rate;
}

int mp3_stream_pos_frames(const Mp3Stream* stream) {
  if (stream == nullptr) return -1;
  std::lock_guard<std::mutex> hold(stream->guard);
  return stream->current_frame;
}

int mp3_stream_pos_ms(const Mp3Stream* stream) {
  if (stream == nullptr) return -1;
  // The guard is taken inside mp3_stream_pos_frames and released before the multiplication;
  // holding it here as well would lock a non-recursive mutex twice. Frame 100 at 26.12 ms gives
  // 2612.
  return static_cast<int>(mp3_stream_pos_frames(stream) * mp3_stream_ms_per_frame(stream));
}

int mp3_stream_pos_secs(const Mp3Stream* stream) {
  // Whole seconds, cut off rather than rounded: 2612 ms gives 2.
  return stream == nullptr ? -1 : mp3_stream_pos_ms(stream) / 1000;
}
int mp3_stream_length_frames(const Mp3Stream* stream) {
  return stream == nullptr ? -1 : stream->total_frames;
}
int mp3_stream_length_ms(const Mp3Stream* stream) {
  if (stream == nullptr) return -1;
  // An unknown length is held as 0 frames, so with a known format it comes out as 0 ms.
  return static_cast<int>(stream->total_frames * mp3_stream_ms_per_frame(stream));
}
int mp3_stream_length_secs(const Mp3Stream* stream) {
  return stream == nullptr ? -1 : mp3_stream_length_ms(stream) / 1000;
}
int mp3_stream_bitrate(const Mp3Stream* stream) { return stream == nullptr ? -1 : stream->bitrate; }
int mp3_stream_layer(const Mp3Stream* stream) { return stream == nullptr ? -1 : stream->layer; }
int mp3_stream_bits(const Mp3Stream* stream) { return stream == nullptr ? -1 : stream->bits; }
int mp3_stream_stereo(const Mp3Stream* stream) { return stream == nullptr ? -1 : stream->stereo; }
int mp3_stream_rate(const Mp3Stream* stream) { return stream == nullptr ? -1 : stream->sample_rate; }
// A null stream gives 0 here, not -1, and the two pointer queries below give null for it.
int mp3_stream_is_playing(const Mp3Stream* stream) { return mp3_player::is_playing(stream); }
AUDIOSTREAM* mp3_stream_audio_stream(const Mp3Stream* stream) { return mp3_player::audio_stream(stream); }
void* mp3_stream_audio_buffer(const Mp3Stream* stream) { return mp3_player::audio_buffer(stream); }

// What an Mp3Clip can tell about itself and its playback.
#include "audio/mp3.h"
#include "audio/stream_player.h"

// Samples and rate both come from the first header, not the output rate, so rate reduction leaves
// the duration unchanged: 1152 samples at 44100 Hz last about 26.12 ms.
double mp3_clip_ms_per_frame(const Mp3Clip* clip) {
  if (clip == nullptr) return -1;
  return clip->first_header.samples_per_frame * 1000.0 / clip->first_header.sample_rate;
}

int mp3_clip_pos_frames(const Mp3Clip* clip) {
  if (clip == nullptr) return -1;
  // A timer-driven poll may be advancing the count, hence the lock.
  std::lock_guard<std::mutex> hold(clip->guard);
  return clip->current_frame;
}

int mp3_clip_pos_ms(const Mp3Clip* clip) {
  if (clip == nullptr) return -1;
  // Takes no lock here: mp3_clip_pos_frames locks the guard itself, and a std::mutex must not be
  // locked twice by one thread.
  return static_cast<int>(mp3_clip_pos_frames(clip) * mp3_clip_ms_per_frame(clip));
}

int mp3_clip_pos_secs(const Mp3Clip* clip) {
  if (clip == nullptr) return -1;
  return mp3_clip_pos_ms(clip) / 1000;
}

int mp3_clip_pos_bytes(const Mp3Clip* clip) {
  if (clip == nullptr) return -1;
  std::lock_guard<std::mutex> hold(clip->guard);
  // This is where decoding goes on, so during playback it runs ahead of the sound by whatever the
  // stream has queued.
  return static_cast<int>(clip->position - clip->start);
}

int mp3_clip_length_frames(const Mp3Clip* clip) { return clip == nullptr ? -1 : clip->total_frames; }

int mp3_clip_length_ms(const Mp3Clip* clip) {
  if (clip == nullptr) return -1;
  // The fraction is dropped: 100 frames of 26.12 ms give 2612 ms, and mp3_clip_length_secs then
  // makes 2 of that.
  return static_cast<int>(clip->total_frames * mp3_clip_ms_per_frame(clip));
}

int mp3_clip_length_secs(const Mp3Clip* clip) {
  if (clip == nullptr) return -1;
  return mp3_clip_length_ms(clip) / 1000;
}

int mp3_clip_file_size(const Mp3Clip* clip) {
  if (clip == nullptr) return -1;
  // Adding both tags back gives the length of the caller's whole buffer.
  return clip->data_length + clip->id3v1_length + clip->id3v2_length;
}

int mp3_clip_bitrate(const Mp3Clip* clip) { return clip == nullptr ? -1 : clip->bitrate; }
int mp3_clip_layer(const Mp3Clip* clip) { return clip == nullptr ? -1 : clip->layer; }
int mp3_clip_bits(const Mp3Clip* clip) { return clip == nullptr ? -1 : clip->bits; }
int mp3_clip_stereo(const Mp3Clip* clip) { return clip == nullptr ? -1 : clip->stereo; }
int mp3_clip_rate(const Mp3Clip* clip) { return clip == nullptr ? -1 : clip->sample_rate; }

int mp3_clip_is_playing(const Mp3Clip* clip) { return mp3_player::is_playing(clip); }
AUDIOSTREAM* mp3_clip_audio_stream(const Mp3Clip* clip) { return mp3_player::audio_stream(clip); }
void* mp3_clip_audio_buffer(const Mp3Clip* clip) { return mp3_player::audio_buffer(clip); }

// Playing an Mp3Clip through an Allegro audio stream: each poll decodes the
// next frames into the buffer the stream hands out.
#include <cstring>

#include "audio/frame_decoder.h"
#include "audio/frame_finder.h"
#include "audio/mp3.h"
#include "audio/pcm_buffer.h"
#include "audio/stream_player.h"

// ---- Declarations -----------------------------------------------------------

static void rewind_locked(Mp3Clip* clip);
static int reset_if_pending(Mp3Clip* clip);                                   // a result code
static int at_end_locked(Mp3Clip* clip, int* filled_at_restart, int filled);  // 1: go on decoding
static int decode_frames_locked(Mp3Clip* clip, unsigned char* out, int capacity);
static int fill_locked(Mp3Clip* clip, unsigned char* out, int frames);

#define CLIP_STEPS Mp3Clip, fill_locked, rewind_locked

// ---- Position -------------------------------------------------------------------

static void rewind_locked(Mp3Clip* clip) {
  clip->position = clip->start;
  clip->current_frame = 0;
  clip->reset_pending = 1;
  clip->playback.drain_left = -1;
}

void mp3_clip_rewind(Mp3Clip* clip) {
  if (clip == nullptr) return;
  std::lock_guard<std::mutex> hold(clip->guard);
  rewind_locked(clip);
}

// ---- Decoding into stream buffers ---------------------------------------------------

static int reset_if_pending(Mp3Clip* clip) {
  if (!clip->reset_pending) return MP3_OK;
  if (mp3_decoder_reset(clip->decoder, &clip->first_header, clip->frame_length, clip->rate_reduction,
                        clip->force_mono, kMp3FrequencyLimit) != 0) {
    return MP3_RESET_FAILED;
  }
  clip->reset_pending = 0;
  return MP3_OK;
}

// At the end of the data the clip starts again when looping, unless a
// whole pass gave no sound (a clip without one whole frame); otherwise the
// queued audio drains before the stream stops.
static int at_end_locked(Mp3Clip* clip, int* filled_at_restart, int filled) {
  rewind_locked(clip);
  if (clip->playback.loop && *filled_at_restart != filled) {
    *filled_at_restart = filled;
    return 1;
  }
  clip->playback.drain_left = mp3_player::drain_buffers(clip);
  return 0;
}

// The encoder's tag frame carries no music and is not counted, and the
// count stops at the length: a position never runs past the end.
static void count_frame(Mp3Clip* clip, int at) {
  if (clip->xing != nullptr && at == 0) return;
  if (clip->current_frame < clip->total_frames) ++clip->current_frame;
}

// Decodes until the buffer is full; frames the library skips (an Info
// frame) take no room, so the stream carries the same PCM as a sample.
static int decode_frames_locked(Mp3Clip* clip, unsigned char* out, int capacity) {
  const int window = mp3_resync_window(clip->frame_length);
  int filled = 0;
  int filled_at_restart = -1;
  while (filled < capacity) {
    const int reset = reset_if_pending(clip);
    if (reset != MP3_OK) return reset;
    int bytes = 0;
    const int offset = static_cast<int>(clip->position - clip->start);
    const int at = mp3_find_frame(clip->decoder, clip->start, clip->data_length, offset, window, &bytes);
    if (at == kFrameLost) return MP3_FRAME_LOST;
    if (at == kFrameEnd) {
      if (at_end_locked(clip, &filled_at_restart, filled)) continue;
      return MP3_OK;
    }
    int written = 0;
    mp3_decoder_decode(clip->decoder, clip->start + at, clip->data_length - at, out + filled,
                       capacity - filled, &written);
    filled += written;
    clip->position = clip->start + at + bytes;
    count_frame(clip, at);
  }
  return MP3_OK;
}

static int fill_locked(Mp3Clip* clip, unsigned char* out, int frames) {
  const int capacity = frames * clip->decoded_bytes_per_frame;
  if (clip->playback.drain_left >= 0) {
    mp3_pcm_silence(out, capacity);
    if (clip->playback.drain_left > 0) --clip->playback.drain_left;
    return clip->playback.drain_left == 0 ? MP3_POLL_FINISHED : MP3_OK;
  }
  std::memset(out, 0, capacity);
  const int result = decode_frames_locked(clip, out, capacity);
  mp3_pcm_to_unsigned(out, capacity);
  if (result != MP3_OK) mp3_pcm_silence(out, capacity);
  return result;
}

int mp3_clip_fill_buffer(Mp3Clip* clip, void* buffer, int frames) {
  if (clip == nullptr || buffer == nullptr || frames <= 0) return MP3_NOT_PLAYING;
  std::lock_guard<std::mutex> hold(clip->guard);
  const int result = fill_locked(clip, static_cast<unsigned char*>(buffer), frames);
  if (result == MP3_FRAME_LOST || result == MP3_RESET_FAILED) rewind_locked(clip);
  if (result == MP3_POLL_FINISHED) clip->playback.drain_left = -1;
  return result;
}

// ---- Playing --------------------------------------------------------------------------

int mp3_clip_play(Mp3Clip* clip, int buffer_length, int volume, int pan) {
  return mp3_clip_play_ex(clip, buffer_length, volume, pan, mp3_player::kNaturalSpeed, 0);
}

int mp3_clip_play_ex(Mp3Clip* clip, int buffer_length, int volume, int pan, int speed, int loop) {
  return mp3_player::play<CLIP_STEPS>(clip, buffer_length, volume, pan, speed, loop);
}

int mp3_clip_poll(Mp3Clip* clip) { return mp3_player::poll<CLIP_STEPS>(clip); }
void mp3_clip_stop(Mp3Clip* clip) { mp3_player::stop<CLIP_STEPS>(clip); }
void mp3_clip_set_auto_poll(Mp3Clip* clip, int interval_ms) {
  mp3_player::set_auto_poll<CLIP_STEPS>(clip, interval_ms);
}
void mp3_clip_set_loop(Mp3Clip* clip, int loop) { mp3_player::set_loop(clip, loop); }
int mp3_clip_is_looping(const Mp3Clip* clip) { return mp3_player::is_looping(clip); }
void mp3_clip_adjust(Mp3Clip* clip, int volume, int pan, int speed, int loop) {
  mp3_player::adjust(clip, volume, pan, speed, loop);
}

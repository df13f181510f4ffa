// Playing an Mp3Clip through an Allegro audio stream: each poll decodes the
// next frames into the buffer the stream hands out.
#include <allegro.h>

#include <cstring>

#include "audio/frame_decoder.h"
#include "audio/frame_finder.h"
#include "audio/mp3.h"
#include "audio/pcm_buffer.h"

// ---- Constants ----------------------------------------------------------------

namespace {

constexpr int kNaturalSpeed = 1000;
// Buffers of silence handed over after the end when the stream's own count
// is unknown (a buffer filled without a stream).
constexpr int kDefaultDrainBuffers = 2;

}  // namespace

// ---- Declarations -----------------------------------------------------------

static void rewind_locked(Mp3Clip* clip);
static void close_stream_locked(Mp3Clip* clip);
static int decode_frames_locked(Mp3Clip* clip, unsigned char* out, int capacity);  // a result code
static int fill_locked(Mp3Clip* clip, unsigned char* out, int frames);
static void auto_poll_tick(void* clip);
static void start_timer(Mp3Clip* clip);
static void stop_timer(Mp3Clip* clip);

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

// Decodes until the buffer is full; frames the library skips (an Info
// frame) take no room, so the stream carries the same PCM as a sample.
static int decode_frames_locked(Mp3Clip* clip, unsigned char* out, int capacity) {
  const int window = mp3_resync_window(clip->frame_length);
  int filled = 0;
  int filled_at_restart = -1;
  while (filled < capacity) {
    const int result = reset_if_pending(clip);
    if (result != MP3_OK) return result;
    int bytes = 0;
    const int offset = static_cast<int>(clip->position - clip->start);
    const int at = mp3_find_frame(clip->decoder, clip->start, clip->data_length, offset, window, &bytes);
    if (at == kFrameLost) return MP3_FRAME_LOST;
    if (at == kFrameEnd) {
      rewind_locked(clip);
      // A clip without one whole frame would loop here for ever.
      if (!clip->playback.loop || filled_at_restart == filled) {
        clip->playback.drain_left =
            clip->audio_stream ? 2 * clip->audio_stream->bufcount : kDefaultDrainBuffers;
        return MP3_OK;
      }
      filled_at_restart = filled;
      continue;
    }
    int written = 0;
    mp3_decoder_decode(clip->decoder, clip->start + at, clip->data_length - at, out + filled,
                       capacity - filled, &written);
    filled += written;
    clip->position = clip->start + at + bytes;
    ++clip->current_frame;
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
  return mp3_clip_play_ex(clip, buffer_length, volume, pan, kNaturalSpeed, 0);
}

int mp3_clip_play_ex(Mp3Clip* clip, int buffer_length, int volume, int pan, int speed, int loop) {
  if (clip == nullptr) return -1;
  {
    std::lock_guard<std::mutex> hold(clip->guard);
    if (clip->audio_stream != nullptr) return 0;
    int frames = buffer_length / clip->decoded_bytes_per_frame;
    clip->playback.frames_per_poll = frames > 0 ? frames : -1;
    if (frames <= 0) return -1;
    const int channels = clip->stereo ? 2 : 1;
    const int samples = frames * clip->decoded_bytes_per_frame / channels / (clip->bits / 8);
    AUDIOSTREAM* stream =
        play_audio_stream(samples, clip->bits, clip->stereo != 0, clip->sample_rate, volume, pan);
    if (stream == nullptr) return -1;
    clip->audio_stream = stream;
    clip->playback.loop = loop ? 1 : 0;
    clip->playback.volume = volume;
    clip->playback.pan = pan;
    clip->playback.speed = speed;
    clip->playback.drain_left = -1;
    clip->playback.last_buffer = nullptr;
    if (speed != kNaturalSpeed) adjust_sample(stream->samp, volume, pan, speed, 1);
  }
  if (clip->playback.auto_poll_ms > 0) start_timer(clip);
  return 0;
}

static void close_stream_locked(Mp3Clip* clip) {
  if (clip->audio_stream == nullptr) return;
  stop_audio_stream(clip->audio_stream);
  clip->audio_stream = nullptr;
  clip->playback.drain_left = -1;
}

int mp3_clip_poll(Mp3Clip* clip) {
  if (clip == nullptr) return MP3_NOT_PLAYING;
  std::lock_guard<std::mutex> hold(clip->guard);
  if (clip->audio_stream == nullptr) return MP3_NOT_PLAYING;
  void* buffer = get_audio_stream_buffer(clip->audio_stream);
  if (buffer == nullptr) return MP3_OK;
  const int result = fill_locked(clip, static_cast<unsigned char*>(buffer), clip->playback.frames_per_poll);
  free_audio_stream_buffer(clip->audio_stream);
  clip->playback.last_buffer = buffer;
  if (result == MP3_OK) return result;
  close_stream_locked(clip);
  if (result != MP3_POLL_FINISHED) rewind_locked(clip);
  return result;
}

void mp3_clip_stop(Mp3Clip* clip) {
  if (clip == nullptr) return;
  // The timer goes first and without the guard: a tick running now holds
  // the timer lock and waits for the guard.
  stop_timer(clip);
  std::lock_guard<std::mutex> hold(clip->guard);
  close_stream_locked(clip);
}

// ---- Automatic polling -------------------------------------------------------------------

static void auto_poll_tick(void* clip) { mp3_clip_poll(static_cast<Mp3Clip*>(clip)); }

static void start_timer(Mp3Clip* clip) {
  if (clip->playback.auto_poll) return;
  if (install_param_int(auto_poll_tick, clip, clip->playback.auto_poll_ms) == 0) clip->playback.auto_poll = 1;
}

static void stop_timer(Mp3Clip* clip) {
  if (!clip->playback.auto_poll) return;
  remove_param_int(auto_poll_tick, clip);
  clip->playback.auto_poll = 0;
}

void mp3_clip_set_auto_poll(Mp3Clip* clip, int interval_ms) {
  if (clip == nullptr) return;
  stop_timer(clip);
  int playing = 0;
  {
    std::lock_guard<std::mutex> hold(clip->guard);
    clip->playback.auto_poll_ms = interval_ms > 0 ? interval_ms : 0;
    playing = clip->audio_stream != nullptr;
  }
  if (playing && interval_ms > 0) start_timer(clip);
}

// ---- Settings -------------------------------------------------------------------------------

void mp3_clip_set_loop(Mp3Clip* clip, int loop) {
  if (clip == nullptr) return;
  std::lock_guard<std::mutex> hold(clip->guard);
  clip->playback.loop = loop ? 1 : 0;
}

int mp3_clip_is_looping(const Mp3Clip* clip) {
  if (clip == nullptr) return 0;
  std::lock_guard<std::mutex> hold(clip->guard);
  return clip->playback.loop;
}

void mp3_clip_adjust(Mp3Clip* clip, int volume, int pan, int speed, int loop) {
  if (clip == nullptr) return;
  std::lock_guard<std::mutex> hold(clip->guard);
  clip->playback.volume = volume;
  clip->playback.pan = pan;
  clip->playback.speed = speed;
  clip->playback.loop = loop ? 1 : 0;
  if (clip->audio_stream != nullptr) adjust_sample(clip->audio_stream->samp, volume, pan, speed, 1);
}

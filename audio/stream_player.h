// Playing a decoder-fed object (an Mp3Clip or an Mp3Stream) through an
// Allegro audio stream. Internal to the MP3 layer: the object type provides
// the fields audio_stream, playback, guard, decoded_bytes_per_frame, stereo,
// bits and sample_rate, and the layer passes its fill and rewind steps.
#pragma once

#include <allegro.h>

#include <mutex>

#include "audio/mp3.h"

namespace mp3_player {

// Allegro's adjust_sample takes speed in thousandths, 1000 being unchanged.
constexpr int kNaturalSpeed = 1000;

// Fills `frames` frames of unsigned PCM into a buffer, guard held; a result code.
template <typename T>
using FillStep = int (*)(T*, unsigned char*, int);
// Back to the start, guard held.
template <typename T>
using RewindStep = void (*)(T*);

// The caller holds the guard. Clearing audio_stream is what marks the object as stopped for the
// other functions here, and a second call finds null and does nothing.
template <typename T>
void close_stream_locked(T* object) {
  if (object->audio_stream == nullptr) return;
  stop_audio_stream(object->audio_stream);
  object->audio_stream = nullptr;
  object->playback.drain_left = -1;
}

// Buffers of silence to hand over after the end: every buffer the stream
// may still have queued.
template <typename T>
int drain_buffers(const T* object) {
  // Allegro's stream sample has two halves of bufcount buffers each, hence the doubling.
  return object->audio_stream != nullptr ? 2 * object->audio_stream->bufcount : 2;
}

template <typename T, FillStep<T> Fill, RewindStep<T> Rewind>
int poll(T* object) {
  if (object == nullptr) return MP3_NOT_PLAYING;
  std::lock_guard<std::mutex> hold(object->guard);
  if (object->audio_stream == nullptr) return MP3_NOT_PLAYING;
  void* buffer = get_audio_stream_buffer(object->audio_stream);
  // No buffer is due for refilling yet, so nothing is decoded and the position does not move.
  if (buffer == nullptr) return MP3_OK;
  // Fill runs with the guard held, so it must not lock it again.
  const int result = Fill(object, static_cast<unsigned char*>(buffer), object->playback.frames_per_poll);
  // The buffer goes back to Allegro whatever the result, and before the stream may be closed
  // below.
  free_audio_stream_buffer(object->audio_stream);
  object->playback.last_buffer = buffer;
  // Running out of data keeps the stream open, so that playing goes on when more blocks arrive.
  if (result == MP3_OK || result == MP3_NEEDS_DATA) return result;
  close_stream_locked(object);
  // Any other ending, such as an error, goes back to the start here; a normal finish skips this
  // call.
  if (result != MP3_POLL_FINISHED) Rewind(object);
  return result;
}

template <typename T, FillStep<T> Fill, RewindStep<T> Rewind>
void auto_poll_tick(void* object) {
  // The result is dropped. After the stream has closed, the ticks go on and find nothing to play
  // until stop_timer removes them.
  poll<T, Fill, Rewind>(static_cast<T*>(object));
}

template <typename T, FillStep<T> Fill, RewindStep<T> Rewind>
void start_timer(T* object) {
  // A timer left running from an earlier playback is kept, so one object never has two.
  if (object->playback.auto_poll || object->playback.auto_poll_ms <= 0) return;
  // Allegro returns 0 on success. If no timer is free, auto_poll stays 0 and the caller has to
  // poll.
  if (install_param_int(auto_poll_tick<T, Fill, Rewind>, object, object->playback.auto_poll_ms) == 0) {
    object->playback.auto_poll = 1;
  }
}

// Without the guard: a tick running now holds Allegro's timer lock and
// may be waiting for the guard.
template <typename T, FillStep<T> Fill, RewindStep<T> Rewind>
void stop_timer(T* object) {
  if (!object->playback.auto_poll) return;
  // Allegro finds the timer by function and parameter together, so the template arguments must be
  // those start_timer was given.
  remove_param_int(auto_poll_tick<T, Fill, Rewind>, object);
  object->playback.auto_poll = 0;
}

template <typename T, FillStep<T> Fill, RewindStep<T> Rewind>
int play(T* object, int buffer_length, int volume, int pan, int speed, int loop) {
  if (object == nullptr) return -1;
  {
    std::lock_guard<std::mutex> hold(object->guard);
    // An object already playing counts as success, and the new settings are ignored.
    if (object->audio_stream != nullptr) return 0;
    if (object->decoded_bytes_per_frame <= 0) return -1;  // the format is not known yet
    // Only whole decoded frames go into a buffer: 16384 bytes at 4608 per frame make 3 frames.
    const int frames = buffer_length / object->decoded_bytes_per_frame;
    object->playback.frames_per_poll = frames > 0 ? frames : -1;
    if (frames <= 0) return -1;
    const int channels = object->stereo ? 2 : 1;
    // Allegro wants the length in samples per channel: 3 frames of 4608 bytes in 16-bit stereo are
    // 13824 / 2 / 2 = 3456.
    const int samples = frames * object->decoded_bytes_per_frame / channels / (object->bits / 8);
    AUDIOSTREAM* stream =
        play_audio_stream(samples, object->bits, object->stereo != 0, object->sample_rate, volume, pan);
    if (stream == nullptr) return -1;
    object->audio_stream = stream;
    object->playback.loop = loop ? 1 : 0;
    object->playback.volume = volume;
    object->playback.pan = pan;
    object->playback.speed = speed;
    object->playback.drain_left = -1;
    object->playback.last_buffer = nullptr;
    // play_audio_stream has no speed argument, so another speed is set afterwards. The final 1
    // keeps the stream's ring of buffers looping and has nothing to do with playback.loop.
    if (speed != kNaturalSpeed) adjust_sample(stream->samp, volume, pan, speed, 1);
  }
  // The guard is released first: a tick takes the timer lock and then the guard, and taking them
  // in the opposite order here could deadlock.
  start_timer<T, Fill, Rewind>(object);
  return 0;
}

template <typename T, FillStep<T> Fill, RewindStep<T> Rewind>
void stop(T* object) {
  if (object == nullptr) return;
  // The timer goes first, while the guard is free, so that no tick of this object is left when the
  // stream closes.
  stop_timer<T, Fill, Rewind>(object);
  std::lock_guard<std::mutex> hold(object->guard);
  close_stream_locked(object);
}

template <typename T, FillStep<T> Fill, RewindStep<T> Rewind>
void set_auto_poll(T* object, int interval_ms) {
  if (object == nullptr) return;
  // The old timer is removed even when only the interval changes, since start_timer would leave a
  // running one at its old pace.
  stop_timer<T, Fill, Rewind>(object);
  int playing = 0;
  {
    std::lock_guard<std::mutex> hold(object->guard);
    object->playback.auto_poll_ms = interval_ms > 0 ? interval_ms : 0;
    playing = object->audio_stream != nullptr;
  }
  // When nothing is playing, the interval is only stored and play starts the timer later. An
  // interval of 0 leaves polling to the caller.
  if (playing) start_timer<T, Fill, Rewind>(object);
}

template <typename T>
void set_loop(T* object, int loop) {
  if (object == nullptr) return;
  std::lock_guard<std::mutex> hold(object->guard);
  object->playback.loop = loop ? 1 : 0;
}

template <typename T>
int is_looping(const T* object) {
  if (object == nullptr) return 0;
  std::lock_guard<std::mutex> hold(object->guard);
  return object->playback.loop;
}

template <typename T>
void adjust(T* object, int volume, int pan, int speed, int loop) {
  if (object == nullptr) return;
  std::lock_guard<std::mutex> hold(object->guard);
  object->playback.volume = volume;
  object->playback.pan = pan;
  object->playback.speed = speed;
  object->playback.loop = loop ? 1 : 0;
  // Without an open stream the values are only stored, and the next play replaces them with its
  // own arguments.
  if (object->audio_stream != nullptr) adjust_sample(object->audio_stream->samp, volume, pan, speed, 1);
}

template <typename T>
int is_playing(const T* object) {
  if (object == nullptr) return 0;
  std::lock_guard<std::mutex> hold(object->guard);
  return object->audio_stream != nullptr;
}

template <typename T>
AUDIOSTREAM* audio_stream(const T* object) {
  if (object == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(object->guard);
  return object->audio_stream;
}

template <typename T>
void* audio_buffer(const T* object) {
  if (object == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(object->guard);
  // Null until the first poll has filled a buffer, and again once the stream is closed, when the
  // old pointer no longer belongs to a live stream.
  return object->audio_stream != nullptr ? object->playback.last_buffer : nullptr;
}

}  // namespace mp3_player

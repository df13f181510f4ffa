// The MP3 layer: wraps an MP3 file held in memory as an Mp3Clip, decodes it
// whole into an Allegro sample (the game's theme tune), or plays it as an
// Allegro audio stream; Mp3Stream does the same for data arriving in blocks.
#pragma once

#include <mutex>

#include "audio/mpeg_header.h"
#include "audio/xing_header.h"

struct SAMPLE;
struct AUDIOSTREAM;
struct Mp3Decoder;

// ---- Results ----------------------------------------------------------------

constexpr int MP3_OK = 0;
constexpr int MP3_POLL_FINISHED = 1;  // the end was reached and the stream stopped
constexpr int MP3_NOT_PLAYING = -1;
constexpr int MP3_FRAME_LOST = -2;  // no frame within the resynchronisation window
constexpr int MP3_NEEDS_DATA = -3;  // block-fed stream: no block arrived in time
constexpr int MP3_RESET_FAILED = -4;

// ---- Types ------------------------------------------------------------------

// Stream playback state, used only while a clip or stream plays.
struct Mp3Playback {
  int loop;             // 1: start again at the end of the data
  int frames_per_poll;  // frames decoded into one stream buffer
  int auto_poll;        // 1 when an Allegro timer polls
  int auto_poll_ms;     // its interval (0: automatic polling off)
  int drain_left;       // silent buffers still to hand over before stopping (-1: not draining)
  int volume;
  int pan;
  int speed;          // 1000 is the natural speed
  void* last_buffer;  // the stream buffer filled last
};

// An MP3 file in memory. The clip reads the caller's bytes in place: they
// must stay valid and unchanged while the clip exists.
struct Mp3Clip {
  const unsigned char* start;     // first byte of audio data (after an ID3v2 tag)
  const unsigned char* position;  // first byte of the next frame to decode
  int data_length;                // audio bytes: the buffer less both tags
  int id3v2_length;               // bytes skipped at the start (0 when none)
  int id3v1_length;               // 128 when the buffer ends with an ID3v1 tag, else 0
  Mp3Decoder* decoder;            // owned
  MpegHeader first_header;
  Mp3XingHeader* xing;  // owned, or null
  int reset_pending;    // the next decoding resets the decoder first
  int rate_reduction;   // 0, 1, 2: rate divided by 1, 2, 4
  int force_mono;       // 0 or 1
  int decoded_bytes_per_frame;
  int frame_length;  // first frame, without padding
  int bitrate;       // first frame, bits per second
  int layer;         // 1, 2 or 3
  int total_frames;
  int current_frame;
  AUDIOSTREAM* audio_stream;  // while playing as a stream, else null
  int sample_rate;            // output rate in Hz
  int stereo;                 // -1 for two channels, 0 for one
  int bits;                   // 16
  Mp3Playback playback;
  mutable std::mutex guard;  // held by every operation that may meet a timer-driven poll
};

// ---- Clips: the game's path -------------------------------------------------

// mp3_create_clip_ex with full rate and the stream's own channels.
Mp3Clip* mp3_create_clip(const void* data, int length);
// A new clip over `length` bytes at `data`, or null when the audio data (after
// any tags) does not begin with a frame header, the decoder refuses the
// stream or memory runs out. `rate_reduction` 0, 1, 2 divides the output rate
// by 1, 2, 4; a non-zero `force_mono` decodes to one channel.
Mp3Clip* mp3_create_clip_ex(const void* data, int length, int rate_reduction, int force_mono);
// The whole clip decoded into a new unsigned 16-bit sample at the clip's
// rate and channels (the caller owns it), or null when there is no clip,
// the sample cannot be allocated, the decoder cannot be reset or a run of
// 4 x frame length bytes holds no frame. The clip is left rewound.
SAMPLE* mp3_clip_to_sample(Mp3Clip* clip);
// The length, in sample frames, of the sample mp3_clip_to_sample makes of
// the clip: every frame the data holds, found by walking the frame headers
// without decoding. -1 when there is no clip, when a run of 4 x frame length
// bytes holds no frame or when the sample would not fit in 2 GiB.
int mp3_clip_sample_length(const Mp3Clip* clip);
// Stops playback and releases the clip with its decoder (never the caller's
// bytes); null is fine.
void mp3_destroy_clip(Mp3Clip* clip);

// ---- Clips: stream playback ---------------------------------------------------

// mp3_clip_play_ex at natural speed without looping.
int mp3_clip_play(Mp3Clip* clip, int buffer_length, int volume, int pan);
// Starts playing through an Allegro audio stream whose buffers hold about
// `buffer_length` decoded bytes (whole frames). 0 on success or when already
// playing; -1 without a clip, with a buffer shorter than a frame or when
// Allegro opens no stream. `speed` 1000 is natural speed.
int mp3_clip_play_ex(Mp3Clip* clip, int buffer_length, int volume, int pan, int speed, int loop);
// Feeds the stream when it wants data. MP3_OK, MP3_POLL_FINISHED (stopped
// after the end), MP3_NOT_PLAYING, MP3_FRAME_LOST or MP3_RESET_FAILED (both
// stop and rewind the clip).
int mp3_clip_poll(Mp3Clip* clip);
// The work of one poll on a caller's buffer of `frames` frames (unsigned
// 16-bit, as a stream buffer): decodes, loops or drains at the end. Same
// results as mp3_clip_poll, without touching any stream; lets a caller (or a
// test) drive the decoding without a sound device.
int mp3_clip_fill_buffer(Mp3Clip* clip, void* buffer, int frames);
// Automatic polling every `interval_ms` milliseconds from an Allegro timer
// while the clip plays (now, or from the next play); 0 switches it off.
void mp3_clip_set_auto_poll(Mp3Clip* clip, int interval_ms);
// Stops playback and closes the stream; the position stays.
void mp3_clip_stop(Mp3Clip* clip);
// Back to the first frame; the decoder is reset before the next frame.
void mp3_clip_rewind(Mp3Clip* clip);
void mp3_clip_set_loop(Mp3Clip* clip, int loop);
// 1 when looping, 0 when not or without a clip.
int mp3_clip_is_looping(const Mp3Clip* clip);
// New volume, pan, speed and loop for a playing (or the next) stream.
void mp3_clip_adjust(Mp3Clip* clip, int volume, int pan, int speed, int loop);

// ---- Clips: seeking -----------------------------------------------------------
// Each moves to the given place (from the start, or from the current place
// when `relative` is non-zero), clamped to the clip's frames, and marks the
// decoder for a reset. 0, or -1 without a clip.

int mp3_clip_seek_frames(Mp3Clip* clip, int frames, int relative);
int mp3_clip_seek_ms(Mp3Clip* clip, int ms, int relative);
int mp3_clip_seek_secs(Mp3Clip* clip, int secs, int relative);
int mp3_clip_seek_bytes(Mp3Clip* clip, int bytes, int relative);

// ---- Clips: queries -------------------------------------------------------------
// Each returns -1 without a clip unless it says otherwise.

int mp3_clip_pos_frames(const Mp3Clip* clip);
int mp3_clip_pos_ms(const Mp3Clip* clip);
int mp3_clip_pos_secs(const Mp3Clip* clip);
int mp3_clip_pos_bytes(const Mp3Clip* clip);  // from the start of the audio data
int mp3_clip_length_frames(const Mp3Clip* clip);
int mp3_clip_length_ms(const Mp3Clip* clip);
int mp3_clip_length_secs(const Mp3Clip* clip);
int mp3_clip_file_size(const Mp3Clip* clip);  // audio data plus tags
double mp3_clip_ms_per_frame(const Mp3Clip* clip);
int mp3_clip_bitrate(const Mp3Clip* clip);
int mp3_clip_layer(const Mp3Clip* clip);
int mp3_clip_bits(const Mp3Clip* clip);
int mp3_clip_stereo(const Mp3Clip* clip);
int mp3_clip_rate(const Mp3Clip* clip);
int mp3_clip_is_playing(const Mp3Clip* clip);             // 0 or 1
AUDIOSTREAM* mp3_clip_audio_stream(const Mp3Clip* clip);  // null when not playing
void* mp3_clip_audio_buffer(const Mp3Clip* clip);         // the buffer filled last, or null

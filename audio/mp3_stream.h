// Mp3Stream: MP3 data that arrives in blocks of a fixed size (from a file
// or the network), decoded and played like an Mp3Clip as the blocks come.
#pragma once

#include <mutex>

#include "audio/mp3.h"

// The stream keeps two block buffers that the caller fills in turn, and a
// working buffer of twice the block size that frames are decoded from.
struct Mp3Stream {
  unsigned char* blocks[2];  // owned, block_size bytes each
  int block_bytes[2];        // bytes handed over in each; -1 while the caller may fill it
  int next_block;            // the block the decoder takes next
  int block_size;
  unsigned char* work;   // owned, 2 x block_size bytes
  int work_length;       // bytes held in `work`
  int work_position;     // the next frame's offset in `work`
  int end_given;         // a short block came: the data ends (looping: the next pass follows)
  int end_in_work;       // a short block is in `work`: this pass's data ends there
  int first_offset;      // the first frame's offset in the file
  int skip_left;         // bytes still to drop before the first frame on a pass from the file's start
  long long fed_offset;  // file offset of the byte after the last one moved into `work`
  int total_size;        // the whole file's bytes, or -1 when unknown
  int format_known;      // 1 once the first frame was found; 0 while it is still to come (the
                         // first block lay inside an ID3v2 tag); -1 when none followed the tag
  Mp3Decoder* decoder;   // owned
  MpegHeader first_header;
  Mp3XingHeader* xing;  // owned, or null
  int reset_pending;
  int rate_reduction;
  int force_mono;
  int decoded_bytes_per_frame;
  int frame_length;
  int bitrate;
  int layer;
  int total_frames;  // from the Xing header or the total size; 0 when unknown
  int current_frame;
  int wants_start;  // 1 after a rewind: the caller should feed from the file's start
  AUDIOSTREAM* audio_stream;
  int sample_rate;
  int stereo;
  int bits;
  Mp3Playback playback;
  mutable std::mutex guard;
};

// mp3_create_stream_ex at full rate with the stream's own channels.
Mp3Stream* mp3_create_stream(const void* first_block, int block_size, int total_size);
// A new stream from the file's first `block_size` bytes (copied), or null
// when no frame header is found in them, the decoder refuses the stream or
// memory runs out. `total_size` is the file's size (-1 when unknown), used
// for the length. The block should hold four frames and one more, at
// least: a run of junk longer than that is taken as lost sync.
// When the first block ends inside an ID3v2 tag the first frame is looked
// for in the blocks after the tag: until it is found the format queries give
// 0 (the time queries -1), playing and seeking fail and filling gives
// MP3_NEEDS_DATA; when no frame follows the tag, filling gives MP3_FRAME_LOST.
Mp3Stream* mp3_create_stream_ex(const void* first_block, int block_size, int total_size, int rate_reduction,
                                int force_mono);
// Stops playback and releases the stream; null is fine.
void mp3_destroy_stream(Mp3Stream* stream);

// A block buffer for the caller to fill with the next block_size bytes of
// the file, or null while both hold data not yet decoded.
void* mp3_stream_block_to_fill(Mp3Stream* stream);
// Hands over the buffer filled last with `bytes` bytes; fewer than the
// block size (0 included) marks the end of the data. While the stream loops
// the blocks after the end go on with the file from its first byte (the
// stream drops the bytes before the first frame again), so that the next
// pass is there when this one ends; a stream that does not loop takes no
// more blocks after the end.
void mp3_stream_block_filled(Mp3Stream* stream, int bytes);
// 1 when the next block must hold the file from its first byte: after a
// looping stream was handed the end of the data, and after a rewind (lost
// sync or a failed decoder reset).
int mp3_stream_wants_start(const Mp3Stream* stream);

// As for clips. Filling and polling also give MP3_NEEDS_DATA when the
// blocks ran out before the buffer was full (the rest is silence; playing
// goes on).
int mp3_stream_play(Mp3Stream* stream, int buffer_length, int volume, int pan);
int mp3_stream_play_ex(Mp3Stream* stream, int buffer_length, int volume, int pan, int speed, int loop);
int mp3_stream_poll(Mp3Stream* stream);
int mp3_stream_fill_buffer(Mp3Stream* stream, void* buffer, int frames);
void mp3_stream_set_auto_poll(Mp3Stream* stream, int interval_ms);
void mp3_stream_stop(Mp3Stream* stream);
void mp3_stream_set_loop(Mp3Stream* stream, int loop);
int mp3_stream_is_looping(const Mp3Stream* stream);
void mp3_stream_adjust(Mp3Stream* stream, int volume, int pan, int speed, int loop);

// Seeking: drops the buffered data, moves to the frame (or time), marks the
// decoder for a reset and returns the byte offset in the file the caller
// must feed blocks from; -1 without a stream.
int mp3_stream_seek_frames(Mp3Stream* stream, int frame);
int mp3_stream_seek_ms(Mp3Stream* stream, int ms);
int mp3_stream_seek_secs(Mp3Stream* stream, int secs);

// Queries as for clips; -1 without a stream.
int mp3_stream_pos_frames(const Mp3Stream* stream);
int mp3_stream_pos_ms(const Mp3Stream* stream);
int mp3_stream_pos_secs(const Mp3Stream* stream);
int mp3_stream_length_frames(const Mp3Stream* stream);
int mp3_stream_length_ms(const Mp3Stream* stream);
int mp3_stream_length_secs(const Mp3Stream* stream);
double mp3_stream_ms_per_frame(const Mp3Stream* stream);
int mp3_stream_bitrate(const Mp3Stream* stream);
int mp3_stream_layer(const Mp3Stream* stream);
int mp3_stream_bits(const Mp3Stream* stream);
int mp3_stream_stereo(const Mp3Stream* stream);
int mp3_stream_rate(const Mp3Stream* stream);
int mp3_stream_is_playing(const Mp3Stream* stream);
AUDIOSTREAM* mp3_stream_audio_stream(const Mp3Stream* stream);
void* mp3_stream_audio_buffer(const Mp3Stream* stream);

// Mp3Stream: blocks of a file come in through two block buffers, are moved
// into a working buffer as the decoder needs them, and are decoded frame by
// frame into the buffers of an Allegro audio stream.
#include "audio/mp3_stream.h"

#include <cstring>
#include <new>

#include "audio/frame_decoder.h"
#include "audio/frame_finder.h"
#include "audio/pcm_buffer.h"
#include "audio/stream_player.h"

// ---- Constants ----------------------------------------------------------------

namespace {

constexpr int kId3v1Bytes = 128;
constexpr int kId3v2HeaderBytes = 10;

}  // namespace

// ---- Declarations -----------------------------------------------------------

static int id3v2_bytes(const unsigned char* data, int length);  // the tag at the start, 0 when none
static int find_first_frame(const unsigned char* data, int length, MpegHeader* header);  // offset or -1
static Mp3Stream* allocate_stream(int block_size);
static void fill_fields(Mp3Stream* stream, const MpegHeader& first);
static int start_at_first_frame(Mp3Stream* stream);  // format_known's new value
static void top_up(Mp3Stream* stream);
static int skip_id3v1(Mp3Stream* stream);                                         // 1 when a tag was skipped
static int at_end_locked(Mp3Stream* stream, int* filled_at_restart, int filled);  // 1: go on decoding
static int decode_frames_locked(Mp3Stream* stream, unsigned char* out, int capacity);

// ---- Creating ---------------------------------------------------------------------

static int id3v2_bytes(const unsigned char* data, int length) {
  if (length < kId3v2HeaderBytes || std::memcmp(data, "ID3", 3) != 0) return 0;
  return ((data[6] & 0x7F) << 21 | (data[7] & 0x7F) << 14 | (data[8] & 0x7F) << 7 | (data[9] & 0x7F)) +
         kId3v2HeaderBytes + ((data[5] & 0x10) ? kId3v2HeaderBytes : 0);
}

// A header only counts where the frame it describes is followed by another
// header of the same stream (when the data reaches that far): tag data and
// junk before the music rarely fake that.
static int find_first_frame(const unsigned char* data, int length, MpegHeader* header) {
  for (int at = 0; at + 4 <= length; ++at) {
    if (mp3_header_read(data + at, length - at, header) == 0) continue;
    const int next = at + mp3_header_frame_bytes(header);
    MpegHeader following;
    if (next + 4 > length) return at;
    if (mp3_header_read_known(data + next, length - next, header->frame_length, &following) != 0 &&
        mp3_header_same_stream(header, &following)) {
      return at;
    }
  }
  return -1;
}

static Mp3Stream* allocate_stream(int block_size) {
  Mp3Stream* stream = new (std::nothrow) Mp3Stream();
  if (stream == nullptr) return nullptr;
  stream->blocks[0] = new (std::nothrow) unsigned char[block_size];
  stream->blocks[1] = new (std::nothrow) unsigned char[block_size];
  stream->work = new (std::nothrow) unsigned char[2 * static_cast<size_t>(block_size)];
  if (stream->blocks[0] == nullptr || stream->blocks[1] == nullptr || stream->work == nullptr) {
    mp3_destroy_stream(stream);
    return nullptr;
  }
  stream->block_size = block_size;
  stream->block_bytes[0] = stream->block_bytes[1] = -1;
  stream->playback.drain_left = -1;
  stream->playback.volume = 255;
  stream->playback.pan = 128;
  stream->playback.speed = 1000;
  return stream;
}

static void fill_fields(Mp3Stream* stream, const MpegHeader& first) {
  const Mp3DecoderFormat format = mp3_decoder_format(stream->decoder);
  stream->first_header = first;
  stream->frame_length = first.frame_length;
  stream->bitrate = first.bitrate;
  stream->layer = first.layer;
  stream->sample_rate = format.rate;
  stream->stereo = format.channels == 2 ? -1 : 0;
  stream->bits = format.bits;
  stream->decoded_bytes_per_frame = format.bits / 8 * format.values_per_frame;
}

static int count_frames(const Mp3Stream* stream) {
  const long long data = stream->total_size - stream->first_offset;
  if (stream->xing != nullptr && (stream->xing->flags & kXingFrames)) {
    const long long most =
        stream->total_size > 0 ? data / mp3_header_min_frame_length(&stream->first_header) : 0x7fffffffLL;
    return static_cast<int>(stream->xing->frames < most ? stream->xing->frames : most);
  }
  return stream->total_size > 0 ? static_cast<int>(data / stream->frame_length) : 0;
}

Mp3Stream* mp3_create_stream(const void* first_block, int block_size, int total_size) {
  return mp3_create_stream_ex(first_block, block_size, total_size, 0, 0);
}

// Looks for the first frame in the working buffer and, when found, sets
// the stream up for it: the decoder, the format, the Xing record, the length.
static int start_at_first_frame(Mp3Stream* stream) {
  MpegHeader first;
  const int at = find_first_frame(stream->work, stream->work_length, &first);
  if (at < 0 || mp3_decoder_reset(stream->decoder, &first, first.frame_length, stream->rate_reduction,
                                  stream->force_mono, kMp3FrequencyLimit) != 0) {
    return -1;
  }
  fill_fields(stream, first);
  stream->work_position = at;
  stream->first_offset = static_cast<int>(stream->fed_offset - (stream->work_length - at));
  Mp3XingHeader xing;
  if (mp3_xing_read(stream->work + at, stream->work_length - at, &first, &xing)) {
    stream->xing = new (std::nothrow) Mp3XingHeader(xing);
  }
  stream->total_frames = count_frames(stream);
  return 1;
}

// A first block that ends inside an ID3v2 tag leaves the first frame to a
// later block: the tag's rest is dropped as it comes, and the frame looked
// for once a block's worth of data (or the end) follows it.
static void start_when_found(Mp3Stream* stream) {
  if (stream->format_known != 0) return;
  top_up(stream);
  if (stream->skip_left > 0 || (stream->work_length < stream->block_size && !stream->end_in_work)) return;
  stream->format_known = start_at_first_frame(stream);
}

Mp3Stream* mp3_create_stream_ex(const void* first_block, int block_size, int total_size, int rate_reduction,
                                int force_mono) {
  if (first_block == nullptr || block_size <= 0 || rate_reduction < 0 || rate_reduction > 2) return nullptr;
  const unsigned char* data = static_cast<const unsigned char*>(first_block);
  const int length = total_size >= 0 && total_size < block_size ? total_size : block_size;
  const int tag = id3v2_bytes(data, length);
  if (tag >= length && length < block_size) return nullptr;  // the file ends inside its tag
  Mp3Stream* stream = allocate_stream(block_size);
  if (stream == nullptr) return nullptr;
  stream->decoder = mp3_decoder_create();
  if (stream->decoder == nullptr) {
    mp3_destroy_stream(stream);
    return nullptr;
  }
  stream->rate_reduction = rate_reduction;
  stream->force_mono = force_mono ? 1 : 0;
  stream->total_size = total_size;
  stream->fed_offset = length;
  stream->end_given = stream->end_in_work = length < block_size;
  if (tag >= length) {
    stream->first_offset = tag;
    stream->skip_left = tag - length;
    return stream;
  }
  stream->work_length = length - tag;
  std::memcpy(stream->work, data + tag, stream->work_length);
  stream->format_known = start_at_first_frame(stream);
  if (stream->format_known < 0) {
    mp3_destroy_stream(stream);
    return nullptr;
  }
  return stream;
}

void mp3_destroy_stream(Mp3Stream* stream) {
  if (stream == nullptr) return;
  mp3_stream_stop(stream);
  mp3_decoder_destroy(stream->decoder);
  delete stream->xing;
  delete[] stream->blocks[0];
  delete[] stream->blocks[1];
  delete[] stream->work;
  delete stream;
}

// ---- Blocks -----------------------------------------------------------------------

void* mp3_stream_block_to_fill(Mp3Stream* stream) {
  if (stream == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(stream->guard);
  if (stream->end_given && !stream->playback.loop) return nullptr;  // looping: the next pass
  const int first = stream->next_block;
  if (stream->block_bytes[first] < 0) return stream->blocks[first];
  if (stream->block_bytes[first ^ 1] < 0) return stream->blocks[first ^ 1];
  return nullptr;
}

void mp3_stream_block_filled(Mp3Stream* stream, int bytes) {
  if (stream == nullptr) return;
  std::lock_guard<std::mutex> hold(stream->guard);
  if (stream->end_given && !stream->playback.loop) return;
  const int index = stream->block_bytes[stream->next_block] < 0 ? stream->next_block : stream->next_block ^ 1;
  if (stream->block_bytes[index] >= 0) return;
  stream->block_bytes[index] = bytes < 0 ? 0 : bytes > stream->block_size ? stream->block_size : bytes;
  stream->end_given = stream->block_bytes[index] < stream->block_size;
  stream->wants_start = 0;
  start_when_found(stream);
}

int mp3_stream_wants_start(const Mp3Stream* stream) {
  if (stream == nullptr) return 0;
  std::lock_guard<std::mutex> hold(stream->guard);
  return stream->wants_start || (stream->end_given && stream->playback.loop);
}

// Moves waiting blocks into the working buffer while they fit behind the
// bytes not yet decoded, dropping what comes before the first frame. Blocks
// after the end of the data belong to the next pass: they wait until this
// one is decoded.
static void top_up(Mp3Stream* stream) {
  while (!stream->end_in_work) {
    const int index = stream->next_block;
    const int bytes = stream->block_bytes[index];
    if (bytes < 0) return;
    const int skip = bytes < stream->skip_left ? bytes : stream->skip_left;
    const int left = stream->work_length - stream->work_position;
    if (left + bytes - skip > 2 * stream->block_size) return;
    std::memmove(stream->work, stream->work + stream->work_position, left);
    std::memcpy(stream->work + left, stream->blocks[index] + skip, bytes - skip);
    stream->work_position = 0;
    stream->work_length = left + bytes - skip;
    stream->skip_left -= skip;
    stream->fed_offset += bytes;
    stream->block_bytes[index] = -1;
    stream->next_block ^= 1;
    if (bytes < stream->block_size) stream->end_in_work = 1;
  }
}

// ---- Decoding -----------------------------------------------------------------------

static int skip_id3v1(Mp3Stream* stream) {
  const int left = stream->work_length - stream->work_position;
  if (left < 3 || std::memcmp(stream->work + stream->work_position, "TAG", 3) != 0) return 0;
  if (left < kId3v1Bytes && !stream->end_in_work) return 0;
  stream->work_position += left < kId3v1Bytes ? left : kId3v1Bytes;
  return 1;
}

// Decoding starts afresh on data that the caller feeds from `file_offset`
// on; the blocks waiting now are kept.
static void begin_data_locked(Mp3Stream* stream, long long file_offset) {
  stream->work_length = stream->work_position = 0;
  stream->end_in_work = 0;
  stream->fed_offset = file_offset;
  stream->skip_left = file_offset == 0 ? stream->first_offset : 0;
  stream->current_frame = 0;
  stream->reset_pending = 1;
  stream->playback.drain_left = -1;
}

// As above, with every block dropped.
static void restart_locked(Mp3Stream* stream, long long file_offset) {
  begin_data_locked(stream, file_offset);
  stream->block_bytes[0] = stream->block_bytes[1] = -1;
  stream->next_block = 0;
  stream->end_given = 0;
  stream->wants_start = 0;
}

static void rewind_locked(Mp3Stream* stream) {
  restart_locked(stream, 0);
  stream->wants_start = 1;
}

// At the end of a pass a looping stream goes on with the next one (unless
// a whole pass gave no sound), from the blocks the caller fed on from the
// file's start, at once when they wait already; otherwise the queued audio
// drains. 1: decoding goes on.
static int at_end_locked(Mp3Stream* stream, int* filled_at_restart, int filled) {
  if (stream->playback.loop && *filled_at_restart != filled) {
    *filled_at_restart = filled;
    begin_data_locked(stream, 0);
    return 1;
  }
  stream->playback.drain_left = mp3_player::drain_buffers(stream);
  return 0;
}

static int reset_if_pending(Mp3Stream* stream) {
  if (!stream->reset_pending) return MP3_OK;
  if (mp3_decoder_reset(stream->decoder, &stream->first_header, stream->frame_length, stream->rate_reduction,
                        stream->force_mono, kMp3FrequencyLimit) != 0) {
    return MP3_RESET_FAILED;
  }
  stream->reset_pending = 0;
  return MP3_OK;
}

// Out of whole frames before the data's end: wait for the next block, or,
// when one waits that cannot fit, give sync up as lost.
static int out_of_frames(const Mp3Stream* stream) {
  return stream->block_bytes[stream->next_block] >= 0 ? MP3_FRAME_LOST : MP3_NEEDS_DATA;
}

// The encoder's tag frame carries no music and is not counted, and the
// count stops at the length: a position never runs past the end.
static void count_frame(Mp3Stream* stream, int at) {
  const long long file_offset = stream->fed_offset - (stream->work_length - at);
  if (stream->xing != nullptr && file_offset == stream->first_offset) return;
  if (stream->total_frames > 0 && stream->current_frame >= stream->total_frames) return;
  ++stream->current_frame;
}

static int decode_frames_locked(Mp3Stream* stream, unsigned char* out, int capacity) {
  const int window = mp3_resync_window(stream->frame_length);
  int filled = 0;
  int filled_at_restart = -1;
  while (filled < capacity) {
    const int reset = reset_if_pending(stream);
    if (reset != MP3_OK) return reset;
    top_up(stream);
    if (skip_id3v1(stream)) continue;
    int bytes = 0;
    const int at = mp3_find_frame(stream->decoder, stream->work, stream->work_length, stream->work_position,
                                  window, &bytes);
    if (at == kFrameLost) return MP3_FRAME_LOST;
    if (at == kFrameEnd) {
      if (!stream->end_in_work) return out_of_frames(stream);
      if (at_end_locked(stream, &filled_at_restart, filled)) continue;
      return MP3_OK;
    }
    int written = 0;
    mp3_decoder_decode(stream->decoder, stream->work + at, stream->work_length - at, out + filled,
                       capacity - filled, &written);
    filled += written;
    stream->work_position = at + bytes;
    count_frame(stream, at);
  }
  return MP3_OK;
}

static int fill_locked(Mp3Stream* stream, unsigned char* out, int frames) {
  const int capacity = frames * stream->decoded_bytes_per_frame;
  if (stream->playback.drain_left >= 0) {
    mp3_pcm_silence(out, capacity);
    if (stream->playback.drain_left > 0) --stream->playback.drain_left;
    return stream->playback.drain_left == 0 ? MP3_POLL_FINISHED : MP3_OK;
  }
  if (stream->format_known <= 0) return stream->format_known == 0 ? MP3_NEEDS_DATA : MP3_FRAME_LOST;
  std::memset(out, 0, capacity);
  const int result = decode_frames_locked(stream, out, capacity);
  mp3_pcm_to_unsigned(out, capacity);
  if (result != MP3_OK && result != MP3_NEEDS_DATA) mp3_pcm_silence(out, capacity);
  return result;
}

int mp3_stream_fill_buffer(Mp3Stream* stream, void* buffer, int frames) {
  if (stream == nullptr || buffer == nullptr || frames <= 0) return MP3_NOT_PLAYING;
  std::lock_guard<std::mutex> hold(stream->guard);
  const int result = fill_locked(stream, static_cast<unsigned char*>(buffer), frames);
  if (result == MP3_FRAME_LOST || result == MP3_RESET_FAILED) rewind_locked(stream);
  if (result == MP3_POLL_FINISHED) stream->playback.drain_left = -1;
  return result;
}

// ---- Playing --------------------------------------------------------------------------

#define STREAM_STEPS Mp3Stream, fill_locked, rewind_locked

int mp3_stream_play(Mp3Stream* stream, int buffer_length, int volume, int pan) {
  return mp3_stream_play_ex(stream, buffer_length, volume, pan, mp3_player::kNaturalSpeed, 0);
}

int mp3_stream_play_ex(Mp3Stream* stream, int buffer_length, int volume, int pan, int speed, int loop) {
  return mp3_player::play<STREAM_STEPS>(stream, buffer_length, volume, pan, speed, loop);
}

int mp3_stream_poll(Mp3Stream* stream) { return mp3_player::poll<STREAM_STEPS>(stream); }
void mp3_stream_stop(Mp3Stream* stream) { mp3_player::stop<STREAM_STEPS>(stream); }
void mp3_stream_set_auto_poll(Mp3Stream* stream, int interval_ms) {
  mp3_player::set_auto_poll<STREAM_STEPS>(stream, interval_ms);
}
void mp3_stream_set_loop(Mp3Stream* stream, int loop) { mp3_player::set_loop(stream, loop); }
int mp3_stream_is_looping(const Mp3Stream* stream) { return mp3_player::is_looping(stream); }
void mp3_stream_adjust(Mp3Stream* stream, int volume, int pan, int speed, int loop) {
  mp3_player::adjust(stream, volume, pan, speed, loop);
}

// ---- Seeking ----------------------------------------------------------------------------

int mp3_stream_seek_frames(Mp3Stream* stream, int frame) {
  if (stream == nullptr) return -1;
  std::lock_guard<std::mutex> hold(stream->guard);
  if (stream->format_known != 1) return -1;
  if (frame < 0) frame = 0;
  if (stream->total_frames > 0 && frame > stream->total_frames) frame = stream->total_frames;
  const Mp3XingHeader* xing = stream->xing;
  long long offset = static_cast<long long>(frame) * stream->frame_length;
  if (xing != nullptr && (xing->flags & kXingFrames) && (xing->flags & kXingToc) && stream->total_size > 0) {
    offset = mp3_xing_frame_offset(xing, frame, stream->total_size - stream->first_offset);
  }
  offset += stream->first_offset;
  if (offset > 0x7fffffff) offset = 0x7fffffff;
  restart_locked(stream, offset);
  stream->current_frame = frame;
  return static_cast<int>(offset);
}

int mp3_stream_seek_ms(Mp3Stream* stream, int ms) {
  if (stream == nullptr || stream->format_known != 1) return -1;
  return mp3_stream_seek_frames(stream, static_cast<int>(ms / mp3_stream_ms_per_frame(stream)));
}

int mp3_stream_seek_secs(Mp3Stream* stream, int secs) {
  if (stream == nullptr || stream->format_known != 1) return -1;
  return mp3_stream_seek_frames(stream, static_cast<int>(secs * 1000.0 / mp3_stream_ms_per_frame(stream)));
}

// Mp3Clip: reading an MP3 file in memory and decoding it whole into one
// Allegro sample, as the game does with its theme tune at start-up.
#include "audio/mp3.h"

#include <allegro.h>

#include <climits>
#include <cstring>
#include <new>

#include "audio/frame_decoder.h"
#include "audio/frame_finder.h"
#include "audio/pcm_buffer.h"

// ---- Constants ----------------------------------------------------------------

namespace {

constexpr int kId3v1Bytes = 128;
constexpr int kId3v2HeaderBytes = 10;
constexpr int kId3v2FooterBytes = 10;
// Flag bit for a footer, which the size stored in the tag leaves out.
constexpr int kId3v2FooterFlag = 0x10;

}  // namespace

// ---- Declarations -----------------------------------------------------------

static int id3v1_length(const unsigned char* data, int length);  // 128 or 0
static int id3v2_length(const unsigned char* data, int length);  // bytes to skip, or -1 past the end
static void read_xing(Mp3Clip* clip);
static int count_frames(const Mp3Clip* clip);  // walking headers; -1 when sync is lost
static long long sample_bytes_for(const Mp3Clip* clip, int frames);
static int decode_into(Mp3Clip* clip, unsigned char* out, long long capacity);  // 0 or -1

// ---- Creating -------------------------------------------------------------------

static int id3v1_length(const unsigned char* data, int length) {
  // The length test comes first, so that the comparison cannot start before the data.
  if (length < kId3v1Bytes || std::memcmp(data + length - kId3v1Bytes, "TAG", 3) != 0) return 0;
  return kId3v1Bytes;
}

static int id3v2_length(const unsigned char* data, int length) {
  if (length < kId3v2HeaderBytes || std::memcmp(data, "ID3", 3) != 0) return 0;
  // The tag size has seven bits to a byte, highest first: the bytes 0, 0, 2, 1 give 2 x 128 + 1 =
  // 257, and with the header 267 bytes are skipped.
  const long long size = (static_cast<long long>(data[6]) << 21) | (data[7] << 14) | (data[8] << 7) | data[9];
  const long long skip = size + kId3v2HeaderBytes + ((data[5] & kId3v2FooterFlag) ? kId3v2FooterBytes : 0);
  return skip <= length ? static_cast<int>(skip) : -1;
}

static void read_xing(Mp3Clip* clip) {
  Mp3XingHeader xing;
  if (!mp3_xing_read(clip->start, clip->data_length, &clip->first_header, &xing)) return;
  // Without a record, or without memory for its copy, clip->xing stays as build_clip left it and
  // frame_count goes by length instead.
  clip->xing = new (std::nothrow) Mp3XingHeader(xing);
}

// A crafted frame count must not make the game allocate gigabytes: no more
// frames than the data could hold at the stream's smallest frame size.
static int frame_count(const Mp3Clip* clip) {
  // An estimate from the first frame's length without padding: 1,000,000 bytes at 417 a frame give
  // 2398. It can be off for a stream of varying bitrate, which is why count_frames walks the data
  // before a sample is made.
  const long long by_length = clip->data_length / clip->frame_length;
  if (clip->xing == nullptr || !(clip->xing->flags & kXingFrames)) return static_cast<int>(by_length);
  // With 1,000,000 bytes and a smallest frame of 100, a record claiming two thousand million
  // frames is cut to 10,000.
  const long long most = clip->data_length / mp3_header_min_frame_length(&clip->first_header);
  return static_cast<int>(clip->xing->frames < most ? clip->xing->frames : most);
}

// The decoder must already be reset, since the output format is read from it. The clip points into
// the caller's bytes rather than copying them, so they must outlive it. On null the decoder still
// belongs to the caller.
static Mp3Clip* build_clip(const unsigned char* start, int length, Mp3Decoder* decoder,
                           const MpegHeader& first, int reduction, int mono) {
  Mp3Clip* clip = new (std::nothrow) Mp3Clip();
  if (clip == nullptr) return nullptr;
  const Mp3DecoderFormat format = mp3_decoder_format(decoder);
  clip->start = clip->position = start;
  clip->data_length = length;
  clip->decoder = decoder;
  clip->first_header = first;
  clip->rate_reduction = reduction;
  clip->force_mono = mono;
  clip->frame_length = first.frame_length;
  clip->bitrate = first.bitrate;
  // The header's layer code runs backwards: 1 is Layer III and 3 is Layer I.
  clip->layer = first.layer_code == 1 ? 3 : first.layer_code == 2 ? 2 : first.layer_code == 3 ? 1 : -1;
  clip->sample_rate = format.rate;
  // Stereo is stored as -1, so test it against zero and not against 1.
  clip->stereo = format.channels == 2 ? -1 : 0;
  clip->bits = format.bits;
  // For 16-bit stereo with 1152 samples a frame this is 2 x 2304 = 4608 bytes.
  clip->decoded_bytes_per_frame = format.bits / 8 * format.values_per_frame;
  clip->playback.drain_left = -1;
  clip->playback.volume = 255;
  clip->playback.pan = 128;
  clip->playback.speed = 1000;
  return clip;
}

Mp3Clip* mp3_create_clip(const void* data, int length) { return mp3_create_clip_ex(data, length, 0, 0); }

Mp3Clip* mp3_create_clip_ex(const void* data, int length, int rate_reduction, int force_mono) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  if (bytes == nullptr || length <= 0 || rate_reduction < 0 || rate_reduction > 2) return nullptr;
  const int mono = force_mono ? 1 : 0;
  const int tail = id3v1_length(bytes, length);
  // The closing tag is taken off first, so the opening tag cannot claim its bytes. A file of
  // 10,000 bytes with tags of 267 and 128 leaves 9605 of audio.
  const int head = id3v2_length(bytes, length - tail);
  if (head < 0) return nullptr;
  const unsigned char* start = bytes + head;
  const int audio_length = length - tail - head;
  MpegHeader first;
  // The audio must begin with a frame header right after the tag; no search is made for a later
  // one.
  if (mp3_header_read(start, audio_length, &first) == 0) return nullptr;
  Mp3Decoder* decoder = mp3_decoder_create();
  if (decoder == nullptr) return nullptr;
  if (mp3_decoder_reset(decoder, &first, first.frame_length, rate_reduction, mono, kMp3FrequencyLimit) != 0) {
    mp3_decoder_destroy(decoder);
    return nullptr;
  }
  Mp3Clip* clip = build_clip(start, audio_length, decoder, first, rate_reduction, mono);
  // From here on a successful clip owns the decoder, and mp3_destroy_clip releases it.
  if (clip == nullptr) {
    mp3_decoder_destroy(decoder);
    return nullptr;
  }
  clip->id3v1_length = tail;
  clip->id3v2_length = head;
  // The record has to be read before frame_count, which prefers its count.
  read_xing(clip);
  clip->total_frames = frame_count(clip);
  return clip;
}

void mp3_destroy_clip(Mp3Clip* clip) {
  if (clip == nullptr) return;
  // Playback is stopped before the decoder and the record it could use are freed. The MP3 bytes
  // stay with the caller.
  mp3_clip_stop(clip);
  mp3_decoder_destroy(clip->decoder);
  delete clip->xing;
  delete clip;
}

// ---- Decoding into a sample -----------------------------------------------------

// The frame count from the header or the Xing record can be short of what
// the data holds (a Xing count that leaves out its own frame, VBR data
// without a count); walking the headers first sizes the sample for every
// frame the decoding loop will meet. The frame that holds a Xing record
// carries no audio: the decoder recognises it and writes nothing for it.
static int count_frames(const Mp3Clip* clip) {
  // Uses the same window and the same search as decode_into, so both meet the same frames and lose
  // sync at the same place.
  const int window = mp3_resync_window(clip->frame_length);
  int frames = 0;
  int offset = 0;
  for (;;) {
    int bytes = 0;
    const int at = mp3_find_frame(clip->decoder, clip->start, clip->data_length, offset, window, &bytes);
    // With a Xing record, 101 frames found count as 100.
    if (at == kFrameEnd) return clip->xing != nullptr && frames > 0 ? frames - 1 : frames;
    if (at == kFrameLost) return -1;
    ++frames;
    offset = at + bytes;
  }
}

static long long sample_bytes_for(const Mp3Clip* clip, int frames) {
  // The larger count wins, so the sample may be longer than the audio: 100 frames walked against
  // 102 claimed gives 102 x 4608 = 470,016 bytes, and the end stays silent.
  const int counted = frames > clip->total_frames ? frames : clip->total_frames;
  return static_cast<long long>(counted) * clip->decoded_bytes_per_frame;
}

static int decode_into(Mp3Clip* clip, unsigned char* out, long long capacity) {
  const int window = mp3_resync_window(clip->frame_length);
  long long written_total = 0;
  int offset = 0;
  for (;;) {
    int bytes = 0;
    const int at = mp3_find_frame(clip->decoder, clip->start, clip->data_length, offset, window, &bytes);
    if (at == kFrameEnd) return 0;
    if (at == kFrameLost) return -1;
    const long long room = capacity - written_total;
    // The decoder takes its capacity as an int. It writes no more than this, so written_total
    // cannot pass capacity.
    const int room_now = room < INT_MAX ? static_cast<int>(room) : INT_MAX;
    int written = 0;
    mp3_decoder_decode(clip->decoder, clip->start + at, clip->data_length - at, out + written_total, room_now,
                       &written);
    written_total += written;
    // The step comes from the finder and not from the decoder's result, so a frame that yields no
    // audio is passed over and the loop still moves on.
    offset = at + bytes;
  }
}

int mp3_clip_sample_length(const Mp3Clip* clip) {
  if (clip == nullptr) return -1;
  const int frames = count_frames(clip);
  if (frames < 0) return -1;
  const long long total_bytes = sample_bytes_for(clip, frames);
  const int bytes_per_sample_frame = clip->bits / 8 * (clip->stereo ? 2 : 1);
  // Keeps the byte total within an int and turns away a clip without audio. The result counts
  // sample frames, not bytes: 470,016 bytes of 16-bit stereo make 117,504.
  if (total_bytes <= 0 || total_bytes > INT_MAX - bytes_per_sample_frame) return -1;
  return static_cast<int>(total_bytes / bytes_per_sample_frame);
}

// The caller owns the sample returned and frees it with destroy_sample. Null means no clip, no
// memory, lost sync or a stream the decoder refused.
SAMPLE* mp3_clip_to_sample(Mp3Clip* clip) {
  if (clip == nullptr) return nullptr;
  mp3_clip_stop(clip);
  mp3_clip_rewind(clip);
  const int length = mp3_clip_sample_length(clip);
  if (length < 0) return nullptr;
  const long long total_bytes = static_cast<long long>(length) * (clip->bits / 8) * (clip->stereo ? 2 : 1);
  SAMPLE* sample = create_sample(clip->bits, clip->stereo != 0, clip->sample_rate, length);
  if (sample == nullptr) return nullptr;
  // A std::mutex cannot be locked twice by one thread, so nothing called from here on may take
  // clip->guard.
  std::lock_guard<std::mutex> hold(clip->guard);
  // Earlier playback may have left the decoder partway through the stream, so it starts afresh to
  // match offset 0 in decode_into.
  int result = mp3_decoder_reset(clip->decoder, &clip->first_header, clip->frame_length, clip->rate_reduction,
                                 clip->force_mono, kMp3FrequencyLimit);
  clip->reset_pending = 0;
  unsigned char* data = static_cast<unsigned char*>(sample->data);
  if (result == 0) {
    // Zero is silence while the values are signed; this covers whatever part of the sample the
    // decoding leaves unwritten.
    std::memset(data, 0, total_bytes);
    result = decode_into(clip, data, total_bytes);
  }
  clip->position = clip->start;
  clip->current_frame = 0;
  // The decoder now stands at the end of the stream while position is back at the start, and the
  // flag records that. It is set on failure too, so the clip is left in the same state either way.
  clip->reset_pending = 1;
  if (result != 0) {
    destroy_sample(sample);
    return nullptr;
  }
  // Allegro samples hold unsigned values. The whole buffer is converted once, after decoding, so
  // the silent end is shifted along with the audio.
  mp3_pcm_to_unsigned(data, total_bytes);
  return sample;
}

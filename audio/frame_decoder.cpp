// The frame decoder over libmpg123's feed interface. Each call feeds exactly
// one frame, so the library's input and ours never drift apart; it then
// hands back that frame's PCM at once.
#include "audio/frame_decoder.h"

#include <mpg123.h>

#include <cstring>
#include <new>

// ---- Types ------------------------------------------------------------------

struct Mp3Decoder {
  mpg123_handle* handle;
  MpegHeader first;  // the stream the decoder was reset for
  int frame_length;  // first frame's length without padding
  Mp3DecoderFormat format;
  int ready;  // 1 after a successful reset
};

// ---- Constants ----------------------------------------------------------------

namespace {

// The library counts a free-format frame's size without its 4 header bytes.
constexpr int kFreeFormatSizeBias = 4;
// ... and its padding as one byte whatever the layer, where a Layer I slot
// is four.
constexpr int kLibraryFreeFormatPadding = 1;

}  // namespace

// ---- Declarations -----------------------------------------------------------

static int open_handle(Mp3Decoder* decoder, int reduction, int mono);            // 0 or -1
static int drain_output(Mp3Decoder* decoder, unsigned char* out, int capacity);  // bytes written, -1 on error
static void restart_feed(Mp3Decoder* decoder);
static int read_frame_header(const Mp3Decoder* decoder, const unsigned char* data, int available,
                             MpegHeader* header);  // 1 when a frame of the stream begins at data
static int bytes_to_feed(const MpegHeader& header);

// ---- Definitions ------------------------------------------------------------

Mp3Decoder* mp3_decoder_create(void) {
  mpg123_init();  // a no-op on current libraries, needed by old ones
  Mp3Decoder* decoder = new (std::nothrow) Mp3Decoder{};
  if (decoder == nullptr) return nullptr;
  decoder->handle = mpg123_new(nullptr, nullptr);
  if (decoder->handle == nullptr) {
    delete decoder;
    return nullptr;
  }
  return decoder;
}

void mp3_decoder_destroy(Mp3Decoder* decoder) {
  if (decoder == nullptr) return;
  mpg123_delete(decoder->handle);
  delete decoder;
}

static int open_handle(Mp3Decoder* decoder, int reduction, int mono) {
  mpg123_handle* h = decoder->handle;
  mpg123_close(h);
  // Nothing trimmed, nothing printed, one fixed output format. Whole frames
  // are fed, so the library need not wait for the next one to trust a
  // frame; a free-format stream's frame size is told rather than searched.
  if (mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0) != MPG123_OK) return -1;
  if (mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_NO_READAHEAD, 0) != MPG123_OK) return -1;
  const long free_size = decoder->first.bitrate_index == 0 ? decoder->frame_length - kFreeFormatSizeBias : -1;
  if (mpg123_param(h, MPG123_FREEFORMAT_SIZE, free_size, 0) != MPG123_OK) return -1;
  const long mono_flag = mono ? MPG123_MONO_MIX : 0;
  if (mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_FORCE_MONO | MPG123_FORCE_STEREO, 0) != MPG123_OK)
    return -1;
  if (mono_flag && mpg123_param(h, MPG123_ADD_FLAGS, mono_flag, 0) != MPG123_OK) return -1;
  if (mpg123_param(h, MPG123_DOWN_SAMPLE, reduction, 0) != MPG123_OK) return -1;
  if (mpg123_format_none(h) != MPG123_OK) return -1;
  if (mpg123_format(h, decoder->format.rate, decoder->format.channels, MPG123_ENC_SIGNED_16) != MPG123_OK) {
    return -1;
  }
  return mpg123_open_feed(h) == MPG123_OK ? 0 : -1;
}

int mp3_decoder_reset(Mp3Decoder* decoder, const MpegHeader* first, int frame_length, int reduction, int mono,
                      int frequency_limit) {
  (void)frequency_limit;  // libmpg123 always decodes the whole band
  if (decoder == nullptr || first == nullptr || reduction < 0 || reduction > 2) return -1;
  decoder->ready = 0;
  decoder->first = *first;
  decoder->frame_length = frame_length;
  decoder->format.channels = mono ? 1 : first->channels;
  decoder->format.rate = first->sample_rate >> reduction;
  decoder->format.values_per_frame = (first->samples_per_frame >> reduction) * decoder->format.channels;
  decoder->format.bits = 16;
  if (open_handle(decoder, reduction, mono) != 0) return -1;
  decoder->ready = 1;
  return 0;
}

Mp3DecoderFormat mp3_decoder_format(const Mp3Decoder* decoder) { return decoder->format; }

static int read_frame_header(const Mp3Decoder* decoder, const unsigned char* data, int available,
                             MpegHeader* header) {
  if (mp3_header_read_known(data, available, decoder->frame_length, header) == 0) return 0;
  return mp3_header_same_stream(&decoder->first, header);
}

int mp3_decoder_measure(const Mp3Decoder* decoder, const unsigned char* data, int available) {
  MpegHeader header;
  return read_frame_header(decoder, data, available, &header) ? mp3_header_frame_bytes(&header) : 0;
}

// A padded free-format Layer I frame is fed as long as the library takes
// it: the rest of its padding slot, fed too, would be read as the start of
// the next frame and throw the library out of step.
static int bytes_to_feed(const MpegHeader& header) {
  if (header.bitrate_index == 0 && header.layer == 1 && header.padding) {
    return header.frame_length + kLibraryFreeFormatPadding;
  }
  return mp3_header_frame_bytes(&header);
}

static void restart_feed(Mp3Decoder* decoder) {
  mpg123_close(decoder->handle);
  mpg123_open_feed(decoder->handle);
}

static int drain_output(Mp3Decoder* decoder, unsigned char* out, int capacity) {
  int written = 0;
  for (;;) {
    off_t frame_number = 0;
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    const int result = mpg123_decode_frame(decoder->handle, &frame_number, &audio, &bytes);
    if (result == MPG123_NEED_MORE) return written;
    if (result == MPG123_NEW_FORMAT) continue;
    if (result != MPG123_OK) return -1;
    const int room = capacity - written;
    const int take = static_cast<int>(bytes) < room ? static_cast<int>(bytes) : room;
    if (take > 0) std::memcpy(out + written, audio, take);
    written += take;
  }
}

int mp3_decoder_decode(Mp3Decoder* decoder, const unsigned char* data, int available, void* out, int capacity,
                       int* written) {
  *written = 0;
  if (decoder == nullptr || !decoder->ready) return 0;
  MpegHeader header;
  if (!read_frame_header(decoder, data, available, &header)) return 0;
  const int frame_bytes = mp3_header_frame_bytes(&header);
  if (frame_bytes > available) return 0;
  if (mpg123_feed(decoder->handle, data, bytes_to_feed(header)) != MPG123_OK) return 0;
  const int produced = drain_output(decoder, static_cast<unsigned char*>(out), capacity);
  long left = 0;
  double left_double = 0;
  mpg123_getstate(decoder->handle, MPG123_BUFFERFILL, &left, &left_double);
  // A frame the library could not take, or bytes it kept back, would shift
  // every later frame: start its input afresh instead.
  if (produced < 0 || left != 0) restart_feed(decoder);
  *written = produced < 0 ? 0 : produced;
  return frame_bytes;
}

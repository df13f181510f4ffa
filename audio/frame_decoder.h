// The frame decoder: decodes one MPEG audio frame at a time into signed
// 16-bit PCM, a small adapter over libmpg123 fed exactly one frame per call.
#pragma once

#include "audio/mpeg_header.h"

struct Mp3Decoder;

// Output format of the decoder after a reset.
struct Mp3DecoderFormat {
  int channels;          // 1 or 2
  int values_per_frame;  // sample values of one frame over all channels
  int rate;              // Hz
  int bits;              // 16
};

// Upper frequency the layer asks for; the library decodes the full band anyway.
constexpr int kMp3FrequencyLimit = 24000;

// A new decoder (not yet reset), or null when the library cannot make one.
Mp3Decoder* mp3_decoder_create(void);
// Releases the decoder; null is fine.
void mp3_decoder_destroy(Mp3Decoder* decoder);

// Prepares the decoder for the stream that `first` (with `frame_length`, its
// length without padding) begins: output at the stream's rate divided by
// 1, 2 or 4 (`reduction` 0, 1, 2), one channel when `mono` is non-zero.
// `frequency_limit` is accepted for the caller's sake and not used.
// 0 on success, -1 when the library refuses the stream.
int mp3_decoder_reset(Mp3Decoder* decoder, const MpegHeader* first, int frame_length, int reduction, int mono,
                      int frequency_limit);

// The output format set by the last successful reset.
Mp3DecoderFormat mp3_decoder_format(const Mp3Decoder* decoder);

// Bytes of the frame of the reset stream that begins at `data` (padding
// included; `available` bytes readable), or 0 when none begins there. The
// result may exceed `available`: the frame is then cut short.
int mp3_decoder_measure(const Mp3Decoder* decoder, const unsigned char* data, int available);

// Decodes the frame at `data` into `out` (`capacity` bytes) as interleaved
// signed 16-bit values in machine order. Returns the bytes the frame took,
// or 0 (writing nothing) when no frame of the stream begins there or it does
// not fit in `available`. `*written` gets the bytes written: 0 for a frame
// the library skips (an encoder's Info or Xing frame) or cannot decode.
int mp3_decoder_decode(Mp3Decoder* decoder, const unsigned char* data, int available, void* out, int capacity,
                       int* written);

// Resynchronisation: a frame is searched byte by byte after a stray byte or
// a seek into the middle of a frame.
#include "audio/frame_finder.h"

#include "audio/frame_decoder.h"

int mp3_resync_window(int frame_length) { return 4 * frame_length; }

// After a loss of sync a lone 0xFFE pattern inside frame data is easy to
// meet, so a candidate counts only when the next frame is where it says.
static int is_confirmed(const Mp3Decoder* decoder, const unsigned char* data, int length, int at, int bytes) {
  const int next = at + bytes;
  if (next >= length) return next == length;
  return mp3_decoder_measure(decoder, data + next, length - next) != 0;
}

int mp3_find_frame(const Mp3Decoder* decoder, const unsigned char* data, int length, int offset, int window,
                   int* frame_bytes) {
  for (int tries = 0; tries < window; ++tries) {
    const int at = offset + tries;
    if (at > length - 4) return kFrameEnd;
    const int bytes = mp3_decoder_measure(decoder, data + at, length - at);
    if (bytes == 0) continue;
    if (tries == 0) {
      if (bytes > length - at) return kFrameEnd;  // the last frame, cut short: dropped
    } else if (!is_confirmed(decoder, data, length, at, bytes)) {
      continue;
    }
    *frame_bytes = bytes;
    return at;
  }
  return kFrameLost;
}

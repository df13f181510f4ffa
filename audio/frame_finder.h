// Finding the next frame to decode in a run of audio data, stepping over
// stray bytes within a resynchronisation window.
#pragma once

struct Mp3Decoder;

constexpr int kFrameEnd = -1;   // the data ends before another whole frame
constexpr int kFrameLost = -2;  // the window passed without a frame

// Window of bytes searched for a frame, for a stream whose first frame is
// `frame_length` bytes long without padding.
int mp3_resync_window(int frame_length);

// Looks for a frame of the decoder's stream at `offset` in `data` (`length`
// bytes), then one byte further each time, `window` positions in all. A
// frame found past `offset` must be followed by another frame (or by the end
// of the data) to count. Returns the frame's offset and its bytes in
// `*frame_bytes`; kFrameEnd when the data ends first (a frame cut short by
// the end counts as no frame); kFrameLost when the window passes without one.
int mp3_find_frame(const Mp3Decoder* decoder, const unsigned char* data, int length, int offset, int window,
                   int* frame_bytes);

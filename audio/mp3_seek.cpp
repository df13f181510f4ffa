// Seeking in an Mp3Clip: a frame, a time or a byte offset becomes the place
// the next decoding starts from.
#include "audio/mp3.h"

// ---- Declarations -----------------------------------------------------------

static int clamp(long long value, int low, int high);
static int frame_offset(const Mp3Clip* clip, int frame);
static void move_locked(Mp3Clip* clip, int offset, int frame);
static int ms_to_frames(const Mp3Clip* clip, long long ms);

// ---- Definitions ------------------------------------------------------------

static int clamp(long long value, int low, int high) {
  if (value < low) return low;
  if (value > high) return high;
  // The value now lies between two ints, so narrowing loses nothing.
  return static_cast<int>(value);
}

// A Xing table of contents knows where each stretch of playing time lies in
// variable-bitrate data; without one, frames are taken as equally long.
static int frame_offset(const Mp3Clip* clip, int frame) {
  const Mp3XingHeader* xing = clip->xing;
  if (xing != nullptr && (xing->flags & kXingFrames) && (xing->flags & kXingToc)) {
    return mp3_xing_frame_offset(xing, frame, clip->data_length);
  }
  // The product is formed in 64 bits before clamping. Frame 100 at 417 bytes gives 41700; padding
  // bytes are not counted, so this may miss a frame's start, and the next decoding searches onward
  // from there.
  return clamp(static_cast<long long>(frame) * clip->frame_length, 0, clip->data_length);
}

// The caller holds the guard. Clearing drain_left matters after the end was reached: otherwise the
// next fill would hand out silence instead of decoding from the new place.
static void move_locked(Mp3Clip* clip, int offset, int frame) {
  clip->position = clip->start + offset;
  clip->current_frame = frame;
  clip->reset_pending = 1;
  clip->playback.drain_left = -1;
}

static int ms_to_frames(const Mp3Clip* clip, long long ms) {
  // Truncates toward zero: at 26.12 ms a frame, 1000 ms become 38 frames and -1000 ms become -38.
  return clamp(static_cast<long long>(ms / mp3_clip_ms_per_frame(clip)), -0x7fffffff, 0x7fffffff);
}

int mp3_clip_seek_frames(Mp3Clip* clip, int frames, int relative) {
  if (clip == nullptr) return -1;
  std::lock_guard<std::mutex> hold(clip->guard);
  const long long target = (relative ? static_cast<long long>(clip->current_frame) : 0) + frames;
  // total_frames itself is allowed and means the end.
  const int frame = clamp(target, 0, clip->total_frames);
  move_locked(clip, frame_offset(clip, frame), frame);
  return 0;
}

int mp3_clip_seek_ms(Mp3Clip* clip, int ms, int relative) {
  if (clip == nullptr) return -1;
  // The conversion needs no lock; mp3_clip_seek_frames takes the guard itself.
  return mp3_clip_seek_frames(clip, ms_to_frames(clip, ms), relative);
}

int mp3_clip_seek_secs(Mp3Clip* clip, int secs, int relative) {
  if (clip == nullptr) return -1;
  // 1000LL keeps the product from overflowing an int, which would happen beyond 2147483 seconds.
  return mp3_clip_seek_frames(clip, ms_to_frames(clip, secs * 1000LL), relative);
}

int mp3_clip_seek_bytes(Mp3Clip* clip, int bytes, int relative) {
  if (clip == nullptr) return -1;
  std::lock_guard<std::mutex> hold(clip->guard);
  const long long from = relative ? clip->position - clip->start : 0;
  const int offset = clamp(from + bytes, 0, clip->data_length);
  // The frame number is an estimate from equal frame lengths, even with a Xing table: offset 5000
  // at 417 bytes counts as frame 11.
  move_locked(clip, offset, clamp(offset / clip->frame_length, 0, clip->total_frames));
  return 0;
}

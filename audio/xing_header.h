// The Xing header an encoder puts in the first frame of a variable-bitrate
// file: frame and byte counts and a table of contents for seeking.
#pragma once

#include "audio/mpeg_header.h"

constexpr int kXingFrames = 1;
constexpr int kXingBytes = 2;
constexpr int kXingToc = 4;
constexpr int kXingQuality = 8;
constexpr int kXingTocEntries = 100;

struct Mp3XingHeader {
  unsigned int flags;
  unsigned int frames;                 // valid when flags has kXingFrames
  unsigned int bytes;                  // valid when flags has kXingBytes
  int quality;                         // -1 when absent
  unsigned char toc[kXingTocEntries];  // valid when flags has kXingToc
};

// Reads the Xing header of the frame at `data` (`count` readable bytes,
// `first` its parsed header). 1 when "Xing" stands at the header's distance
// and every field its flags announce lies within `count`, else 0.
int mp3_xing_read(const unsigned char* data, int count, const MpegHeader* first, Mp3XingHeader* xing);

// Byte offset (from the start of the audio data, `data_length` bytes) of
// frame `frame`, interpolated in the table of contents. Needs the frame
// count and the table; `frame` is clamped to 0..frames.
int mp3_xing_frame_offset(const Mp3XingHeader* xing, int frame, int data_length);

// Reading the Xing header and seeking with its table of contents.
#include "audio/xing_header.h"

#include <cstring>

static unsigned int read_be32(const unsigned char* p) {
  return (static_cast<unsigned int>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// Encoders write "Info" in place of "Xing" for constant-bitrate streams; the
// record is the same, and its frame count is what tells the tune's true
// length (a CBR stream's length / frame length counts padding as frames).
static bool is_xing_tag(const unsigned char* tag) {
  return std::memcmp(tag, "Xing", 4) == 0 || std::memcmp(tag, "Info", 4) == 0;
}

int mp3_xing_read(const unsigned char* data, int count, const MpegHeader* first, Mp3XingHeader* xing) {
  int at = mp3_header_xing_offset(first);
  if (count < at + 8 || !is_xing_tag(data + at)) return 0;
  Mp3XingHeader read{};
  read.flags = read_be32(data + at + 4);
  read.quality = -1;
  at += 8;
  const int needed = at + ((read.flags & kXingFrames) ? 4 : 0) + ((read.flags & kXingBytes) ? 4 : 0) +
                     ((read.flags & kXingToc) ? kXingTocEntries : 0) + ((read.flags & kXingQuality) ? 4 : 0);
  if (count < needed) return 0;
  if (read.flags & kXingFrames) {
    read.frames = read_be32(data + at);
    at += 4;
  }
  if (read.flags & kXingBytes) {
    read.bytes = read_be32(data + at);
    at += 4;
  }
  if (read.flags & kXingToc) {
    std::memcpy(read.toc, data + at, kXingTocEntries);
    at += kXingTocEntries;
  }
  if (read.flags & kXingQuality) read.quality = static_cast<int>(read_be32(data + at));
  *xing = read;
  return 1;
}

// The table gives, for each whole percent of the playing time, the share of
// the data (in 256ths) that lies before it. A frame is a point in time, so
// its percent picks the two entries to interpolate between.
int mp3_xing_frame_offset(const Mp3XingHeader* xing, int frame, int data_length) {
  const double frames = xing->frames;
  if (frames <= 0) return 0;
  if (frame < 0) frame = 0;
  if (frame > static_cast<double>(xing->frames)) frame = static_cast<int>(xing->frames);
  const double percent = frame * 100.0 / frames;
  int index = static_cast<int>(percent);
  if (index > kXingTocEntries - 1) index = kXingTocEntries - 1;
  const double before = xing->toc[index];
  const double after = index < kXingTocEntries - 1 ? xing->toc[index + 1] : 256.0;
  const double share = before + (after - before) * (percent - index);
  return static_cast<int>(share / 256.0 * data_length);
}

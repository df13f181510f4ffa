/*
 * Checks the frame header reader against hand-built bytes, without any fixture file. A table
 * covers headers whose length follows from their bitrate, along with ones that must be refused.
 * Free-format streams carry no bitrate, so those tests lay out a buffer with a second header and
 * expect the distance between the two to give the length. The remaining tests cover the smallest
 * frame length of a stream and whether two headers belong to the same stream.
 */
#include "audio/mpeg_header.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/xing_header.h"

namespace {

// One header and what the reader must report for it. frame_length leaves padding out while
// frame_bytes includes it, so the two differ only in padded rows.
struct HeaderCase {
  const char* what;
  unsigned char bytes[4];
  int frame_length;  // 0: not a header
  int frame_bytes;
  int bitrate;
  int sample_rate;
  int layer;
  int channels;
  int xing_offset;
};

const HeaderCase kHeaders[] = {
    {"MPEG-1 layer III 128k 44.1k joint", {0xFF, 0xFB, 0x90, 0x44}, 417, 417, 128000, 44100, 3, 2, 36},
    {"the same with padding", {0xFF, 0xFB, 0x92, 0x44}, 417, 418, 128000, 44100, 3, 2, 36},
    {"MPEG-1 layer III 32k 48k mono", {0xFF, 0xFB, 0x14, 0xC4}, 96, 96, 32000, 48000, 3, 1, 21},
    {"MPEG-2 layer III 32k 22.05k mono", {0xFF, 0xF3, 0x40, 0xC4}, 104, 104, 32000, 22050, 3, 1, 13},
    {"MPEG-2 layer III 64k 24k stereo", {0xFF, 0xF3, 0x84, 0x04}, 192, 192, 64000, 24000, 3, 2, 21},
    {"MPEG-2.5 layer III 16k 8k mono", {0xFF, 0xE3, 0x28, 0xC4}, 144, 144, 16000, 8000, 3, 1, 13},
    {"MPEG-1 layer II 192k 44.1k with CRC", {0xFF, 0xFD, 0xA0, 0x04}, 626, 626, 192000, 44100, 2, 2, 36},
    {"MPEG-1 layer I 288k 44.1k padded", {0xFF, 0xFF, 0x92, 0x00}, 312, 316, 288000, 44100, 1, 2, 36},
    {"no sync", {0xFE, 0xFB, 0x90, 0x44}, 0, 0, 0, 0, 0, 0, 0},
    {"reserved version", {0xFF, 0xEB, 0x90, 0x44}, 0, 0, 0, 0, 0, 0, 0},
    {"reserved layer", {0xFF, 0xF9, 0x90, 0x44}, 0, 0, 0, 0, 0, 0, 0},
    {"bad bitrate index", {0xFF, 0xFB, 0xF0, 0x44}, 0, 0, 0, 0, 0, 0, 0},
    {"reserved sample rate", {0xFF, 0xFB, 0x9C, 0x44}, 0, 0, 0, 0, 0, 0, 0},
    {"reserved emphasis", {0xFF, 0xFB, 0x90, 0x46}, 0, 0, 0, 0, 0, 0, 0},
};

TEST(MpegHeader, ReadsFieldsLengthAndBitrate) {
  for (const HeaderCase& c : kHeaders) {
    SCOPED_TRACE(c.what);
    MpegHeader header{};
    ASSERT_EQ(mp3_header_read(c.bytes, 4, &header), c.frame_length);
    // A refused header promises nothing about the fields, so only the zero return is checked.
    if (c.frame_length == 0) continue;
    EXPECT_EQ(header.frame_length, c.frame_length);
    EXPECT_EQ(mp3_header_frame_bytes(&header), c.frame_bytes);
    EXPECT_EQ(header.bitrate, c.bitrate);
    EXPECT_EQ(header.sample_rate, c.sample_rate);
    EXPECT_EQ(header.layer, c.layer);
    // The header stores the layer in reverse: code 1 is Layer III and code 3 is Layer I.
    EXPECT_EQ(header.layer_code, 4 - c.layer);
    EXPECT_EQ(header.channels, c.channels);
    EXPECT_EQ(mp3_header_xing_offset(&header), c.xing_offset);
  }
}

TEST(MpegHeader, NeedsFourBytes) {
  const unsigned char bytes[4] = {0xFF, 0xFB, 0x90, 0x44};
  MpegHeader header;
  EXPECT_EQ(mp3_header_read(bytes, 3, &header), 0);
  EXPECT_EQ(mp3_header_read(nullptr, 4, &header), 0);
}

// Free format: the frame ends where the next header of the same stream begins.
TEST(MpegHeader, MeasuresFreeFormatFramesByTheNextHeader) {
  // The padded first frame takes 504 + 1 bytes, and the extra 4 hold the next header whole; with
  // one byte fewer the search finds no end.
  std::vector<unsigned char> data(505 + 4, 0);
  const unsigned char first[4] = {0xFF, 0xFB, 0x02, 0x44};  // padded
  const unsigned char next[4] = {0xFF, 0xFB, 0x00, 0x44};
  std::copy(first, first + 4, data.begin());
  std::copy(next, next + 4, data.begin() + 505);
  // A header of another stream (MPEG-2) on the way is not the end.
  const unsigned char other[4] = {0xFF, 0xF3, 0x00, 0x44};
  std::copy(other, other + 4, data.begin() + 200);
  MpegHeader header;
  ASSERT_EQ(mp3_header_read(data.data(), static_cast<int>(data.size()), &header), 504);
  EXPECT_EQ(mp3_header_frame_bytes(&header), 505);
  // This is the Layer III length formula turned round: 504 * 44100 / 144 is 154350 bit/s.
  EXPECT_EQ(header.bitrate, 504 * 44100 / 144);
  EXPECT_EQ(mp3_header_min_frame_length(&header), 504);
  // Without a next header the length cannot be known ...
  EXPECT_EQ(mp3_header_read(data.data(), 505 + 3, &header), 0);
  // ... unless the stream's length is known already.
  EXPECT_EQ(mp3_header_read_known(data.data(), 4, 504, &header), 504);
}

// A Layer I padding slot is four bytes: a padded free-format frame ends
// four bytes after its length without padding, and that length is what
// every frame of the stream is measured by.
TEST(MpegHeader, MeasuresFreeFormatLayerOneFramesWithAFourByteSlot) {
  for (const bool padded : {false, true}) {
    SCOPED_TRACE(padded ? "padded" : "unpadded");
    const int length = 400;
    const int bytes = length + (padded ? 4 : 0);
    std::vector<unsigned char> data(bytes + 4, 0);
    const unsigned char first[4] = {0xFF, 0xFF, static_cast<unsigned char>(padded ? 0x02 : 0x00), 0x00};
    const unsigned char next[4] = {0xFF, 0xFF, 0x00, 0x00};
    std::copy(first, first + 4, data.begin());
    std::copy(next, next + 4, data.begin() + bytes);
    MpegHeader header;
    // Both passes expect 400: the padded one finds the next header at 404 and takes the four-byte
    // slot off.
    ASSERT_EQ(mp3_header_read(data.data(), static_cast<int>(data.size()), &header), length);
    EXPECT_EQ(mp3_header_frame_bytes(&header), bytes);
    EXPECT_EQ(header.bitrate, length * 44100 / 48);  // 12 x 4 bytes per (bit/s / Hz)
  }
}

// The minimum depends on version, layer and sample rate, not on the bitrate of the header that was
// read: 144 * 32000 / 44100 rounds down to 104, and 72 * 8000 / 22050 to 26.
TEST(MpegHeader, SmallestFrameIsTheLowestBitrate) {
  const unsigned char mpeg1[4] = {0xFF, 0xFB, 0x90, 0x44};
  const unsigned char mpeg2[4] = {0xFF, 0xF3, 0x40, 0xC4};
  MpegHeader header;
  ASSERT_NE(mp3_header_read(mpeg1, 4, &header), 0);
  EXPECT_EQ(mp3_header_min_frame_length(&header), 104);  // 32 kbit/s at 44.1 kHz
  ASSERT_NE(mp3_header_read(mpeg2, 4, &header), 0);
  EXPECT_EQ(mp3_header_min_frame_length(&header), 26);  // 8 kbit/s at 22.05 kHz
}

TEST(MpegHeader, SameStreamComparesVersionLayerAndRate) {
  const unsigned char a[4] = {0xFF, 0xFB, 0x90, 0x44};
  // Bitrate, padding and channel mode all differ from the first header here, since these may
  // change between frames of one stream.
  const unsigned char other_bitrate_and_mode[4] = {0xFF, 0xFB, 0xB2, 0xC4};
  const unsigned char other_rate[4] = {0xFF, 0xFB, 0x94, 0x44};
  const unsigned char other_layer[4] = {0xFF, 0xFD, 0x90, 0x44};
  MpegHeader ha, hb;
  mp3_header_read(a, 4, &ha);
  mp3_header_read(other_bitrate_and_mode, 4, &hb);
  EXPECT_TRUE(mp3_header_same_stream(&ha, &hb));
  mp3_header_read(other_rate, 4, &hb);
  EXPECT_FALSE(mp3_header_same_stream(&ha, &hb));
  mp3_header_read(other_layer, 4, &hb);
  EXPECT_FALSE(mp3_header_same_stream(&ha, &hb));
}

}  // namespace

// Hand-made buffers: tags, stray bytes, lost sync, damaged counts, values.
#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/mp3.h"
#include "audio/pcm_buffer.h"
#include "tests/audio/mp3_test_support.h"

namespace {

// An empty result stands both for a refused clip and for a failed conversion, so a comparison of
// two calls says something only when one side is known to hold sound; several tests assert that
// first.
Pcm decoded(const Bytes& bytes) {
  ClipPtr clip = clip_of(bytes);
  if (!clip) return Pcm();
  SamplePtr sample(mp3_clip_to_sample(clip.get()));
  return sample ? signed_pcm_of(sample.get()) : Pcm();
}

// The music of the CBR fixture without its Info frame: every frame decodes.
Bytes music() {
  // The second entry of frame_offsets is where the second frame begins, so cutting there drops
  // exactly the first frame.
  const Bytes file = read_fixture("cbr128_44k_stereo.mp3");
  return Bytes(file.begin() + frame_offsets(file)[1], file.end());
}

// `size` counts the body alone; the ten header bytes, and ten more for a footer, come on top. The
// header stores it in four bytes of seven bits each, high part first: 300 = 2 * 128 + 44 is
// written as 0, 0, 2, 44.
Bytes id3v2_tag(int size, bool footer) {
  Bytes tag = {'I',
               'D',
               '3',
               4,
               0,
               static_cast<unsigned char>(footer ? 0x10 : 0),
               static_cast<unsigned char>((size >> 21) & 0x7F),
               static_cast<unsigned char>((size >> 14) & 0x7F),
               static_cast<unsigned char>((size >> 7) & 0x7F),
               static_cast<unsigned char>(size & 0x7F)};
  // The body is all zeros, and so is the footer apart from its three-letter mark.
  tag.resize(10 + size + (footer ? 10 : 0), 0);
  if (footer) std::memcpy(&tag[10 + size], "3DI", 3);
  return tag;
}

// The left operand is taken by value and extended, so neither of the caller's buffers changes.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---- Tags -------------------------------------------------------------------------

TEST(Mp3Tags, Id3v1TagIsNeitherDecodedNorCounted) {
  const Bytes audio = music();
  // A tag whose text would pass for frame headers if it were read as audio.
  Bytes tag(128, 0xFF);
  std::memcpy(tag.data(), "TAG", 3);
  // Starting at 3 keeps the "TAG" mark intact. The last header goes to bytes 123 to 126, 31 in
  // all, and byte 127 stays 0xFF.
  for (int i = 3; i + 4 <= 128; i += 4) std::memcpy(&tag[i], silent_frame().data(), 4);
  const Bytes tagged = audio + tag;
  ClipPtr clip = clip_of(tagged);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->id3v1_length, 128);
  EXPECT_EQ(clip->data_length, static_cast<int>(audio.size()));
  // The file size includes the tag, while data_length leaves it out.
  EXPECT_EQ(mp3_clip_file_size(clip.get()), static_cast<int>(tagged.size()));
  EXPECT_EQ(mp3_clip_length_frames(clip.get()), mp3_clip_length_frames(clip_of(audio).get()));
  EXPECT_EQ(decoded(tagged), decoded(audio));
}

TEST(Mp3Tags, Id3v2TagIsSkippedWithItsHeaderAndFooter) {
  const Bytes audio = music();
  const Pcm expected = decoded(audio);
  ASSERT_FALSE(expected.empty());
  for (bool footer : {false, true}) {
    SCOPED_TRACE(footer ? "with footer: size + 20" : "without footer: size + 10");
    const Bytes file = id3v2_tag(300, footer) + audio;
    ClipPtr clip = clip_of(file);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->id3v2_length, footer ? 320 : 310);
    // The clip points into the caller's buffer instead of holding a copy, so the buffer has to
    // outlive the clip.
    EXPECT_EQ(clip->start, file.data() + clip->id3v2_length);
    EXPECT_EQ(clip->data_length, static_cast<int>(audio.size()));
    EXPECT_EQ(decoded(file), expected);
  }
}

TEST(Mp3Tags, AudioThatDoesNotBeginWithAHeaderGivesNoClip) {
  const Bytes audio = music();
  const Bytes padded = id3v2_tag(300, false) + Bytes(16, 0) + audio;  // padding after the tag
  EXPECT_EQ(clip_of(padded), nullptr);
  // One byte in front of a valid header is enough for a refusal: creating a clip does not search
  // forward as decoding does after a stray byte.
  EXPECT_EQ(clip_of(Bytes(1, 0x12) + audio), nullptr);
  EXPECT_EQ(clip_of(Bytes(4000, 0)), nullptr);
  EXPECT_EQ(mp3_create_clip(nullptr, 100), nullptr);
  EXPECT_EQ(mp3_create_clip(audio.data(), 0), nullptr);
  // These three bytes begin a real header, but a header takes four.
  EXPECT_EQ(mp3_create_clip(audio.data(), 3), nullptr);
}

TEST(Mp3Tags, TagSizeBeyondTheBufferGivesNoClip) {
  Bytes file = id3v2_tag(300, false) + music();
  // Byte 6 holds the top seven bits of the size, which becomes 127 * 2097152 + 300 = 266338604.
  file[6] = 0x7F;  // about 266 MB
  EXPECT_EQ(clip_of(file), nullptr);
}

// ---- Counting frames -------------------------------------------------------------------

TEST(Mp3Count, MillionBytesOf128kLayerThreeCount2398Frames) {
  const Bytes frame = silent_frame();
  Bytes data;
  while (data.size() + 417 <= 1000000) data.insert(data.end(), frame.begin(), frame.end());
  // The loop stops after 2398 frames, 999966 bytes. The 34 zeros added here are too short for
  // another frame, so the count must round down.
  data.resize(1000000, 0);
  ClipPtr clip = clip_of(data);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->xing, nullptr);
  EXPECT_EQ(clip->frame_length, 417);
  EXPECT_EQ(mp3_clip_length_frames(clip.get()), 2398);
  SamplePtr sample(mp3_clip_to_sample(clip.get()));
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(static_cast<int>(sample->len), 2398 * 1152);
  // Decoded zeros are stored as Allegro's silence.
  const unsigned short* values = static_cast<const unsigned short*>(sample->data);
  EXPECT_EQ(values[0], 0x8000);
  // `len` counts stereo pairs, so the data holds twice as many values: 2304 for each frame, and
  // this index is the very last one.
  EXPECT_EQ(values[2398 * 2304 - 1], 0x8000);
}

// A first frame carrying a Xing header with the given frame count.
Bytes xing_frame(unsigned int frames) {
  // The header goes to byte 36, after the 4-byte frame header and the 32 bytes of side information
  // in an MPEG-1 stereo frame. Its flags word is 1, meaning that a frame count follows, and the
  // count is stored high byte first. It ends at byte 48.
  Bytes frame = silent_frame();
  const unsigned char xing[] = {'X',
                                'i',
                                'n',
                                'g',
                                0,
                                0,
                                0,
                                1,
                                static_cast<unsigned char>(frames >> 24),
                                static_cast<unsigned char>(frames >> 16),
                                static_cast<unsigned char>(frames >> 8),
                                static_cast<unsigned char>(frames)};
  std::memcpy(&frame[36], xing, sizeof xing);
  return frame;
}

TEST(Mp3Count, CraftedXingCountIsLimitedToWhatTheDataCanHold) {
  // Stored in a signed 32-bit int, this count would turn into -1.
  Bytes data = xing_frame(0xFFFFFFFFu);
  for (int i = 0; i < 20; ++i) data = data + silent_frame();
  ClipPtr clip = clip_of(data);
  ASSERT_NE(clip, nullptr);
  ASSERT_NE(clip->xing, nullptr);
  // 21 x 417 bytes hold at most 84 frames of 104 bytes (32 kbit/s).
  EXPECT_EQ(mp3_clip_length_frames(clip.get()), 21 * 417 / 104);
  SamplePtr sample(mp3_clip_to_sample(clip.get()));
  ASSERT_NE(sample, nullptr);
  // The sample is sized from the limited count, 84 * 1152 = 96768, although the buffer holds only
  // 21 real frames.
  EXPECT_EQ(static_cast<int>(sample->len), 21 * 417 / 104 * 1152);
}

TEST(Mp3Count, FramesBeyondASmallXingCountAreStillDecoded) {
  const Bytes audio = music();
  const Bytes data = xing_frame(3) + audio;
  ClipPtr clip = clip_of(data);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(mp3_clip_length_frames(clip.get()), 3);
  const Pcm got = decoded(data);
  const Pcm reference = reference_pcm(data);
  ASSERT_FALSE(reference.empty());
  ASSERT_GE(got.size(), reference.size());
  EXPECT_TRUE(std::equal(reference.begin(), reference.end(), got.begin()));
  // Played as a stream, the position stops at the length.
  std::vector<unsigned char> buffer(clip->decoded_bytes_per_frame);
  int furthest = 0;
  for (int result = MP3_OK; result == MP3_OK;) {
    result = mp3_clip_fill_buffer(clip.get(), buffer.data(), 1);
    // The maximum is kept because a clip rewinds when it ends, which would leave 0 as the last
    // position read.
    furthest = std::max(furthest, mp3_clip_pos_frames(clip.get()));
  }
  EXPECT_EQ(furthest, 3);
}

TEST(Mp3Count, XingHeaderRunningPastTheEndIsIgnored) {
  const Bytes frame = xing_frame(500);
  // The cuts fall right after the "Xing" mark, right after the flags, and one byte before the end
  // of the count at 48.
  for (int length : {40, 44, 47}) {
    SCOPED_TRACE(length);
    const Bytes cut(frame.begin(), frame.begin() + length);
    ClipPtr clip = clip_of(cut);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->xing, nullptr);
    EXPECT_EQ(mp3_clip_length_frames(clip.get()), 0);
    EXPECT_EQ(mp3_clip_to_sample(clip.get()), nullptr);  // no whole frame to decode
  }
}

// ---- Resynchronisation -----------------------------------------------------------------

TEST(Mp3Resync, StrayByteBetweenFramesIsSkipped) {
  const Bytes audio = music();
  const std::vector<int> offsets = frame_offsets(audio);
  // 0xFF is the harder case: together with the 0xFF that opens the next header it looks like a
  // sync word one byte too early.
  for (unsigned char stray : {0x00, 0xFF}) {
    SCOPED_TRACE(static_cast<int>(stray));
    Bytes damaged = audio;
    damaged.insert(damaged.begin() + offsets[10], stray);
    EXPECT_EQ(decoded(damaged), decoded(audio));
  }
}

TEST(Mp3Resync, RunOfFourFrameLengthsWithoutAFrameFailsTheConversion) {
  const Bytes audio = music();
  const int at = frame_offsets(audio)[10];
  // The limit is four frame lengths, 1668 bytes: a gap of 1667 is still crossed, while 1668 and
  // more give no sample.
  for (int run : {4 * 417 - 1, 4 * 417, 4 * 417 + 500}) {
    SCOPED_TRACE(run);
    Bytes damaged = audio;
    damaged.insert(damaged.begin() + at, run, 0);
    ClipPtr clip = clip_of(damaged);
    ASSERT_NE(clip, nullptr);
    SamplePtr sample(mp3_clip_to_sample(clip.get()));
    EXPECT_EQ(sample != nullptr, run < 4 * 417);
    // The rewind is expected after success and failure alike, so the clip can be used again.
    EXPECT_EQ(mp3_clip_pos_bytes(clip.get()), 0) << "left rewound";
  }
}

TEST(Mp3Resync, ShortJunkAtTheEndEndsTheDecoding) {
  const Bytes audio = music();
  // Junk of 0x55 contains no sync byte, and 300 bytes stay below the four frame lengths that would
  // count as lost sync.
  EXPECT_EQ(decoded(audio + Bytes(300, 0x55)), decoded(audio));
}

TEST(Mp3Resync, LastFrameCutShortIsDropped) {
  const Bytes audio = music();
  const std::vector<int> offsets = frame_offsets(audio);
  const int last = offsets.back();
  const Bytes whole(audio.begin(), audio.begin() + last);
  // The cut keeps the last frame's header and some of its body, so the header alone must not make
  // it count as decodable.
  const Bytes cut(audio.begin(), audio.begin() + last + 200);
  const Pcm expected = decoded(whole);
  ASSERT_FALSE(expected.empty());
  // Room for the cut frame may remain, silent; nothing of it is decoded.
  Pcm got = decoded(cut);
  ASSERT_GE(got.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));
  for (size_t i = expected.size(); i < got.size(); ++i) ASSERT_EQ(got[i], 0);
}

// ---- Unsigned values ----------------------------------------------------------------------

TEST(Mp3Pcm, SignedValuesBecomeAllegrosUnsignedValues) {
  // The conversion adds 32768, which is the same as flipping the top bit: 1234 becomes 34002
  // (0x84D2) and -1234 becomes 31534 (0x7B2E).
  const int16_t input[] = {0, -32768, 32767, -1, 1, 1234, -1234};
  const uint16_t expected[] = {0x8000, 0x0000, 0xFFFF, 0x7FFF, 0x8001, 0x84D2, 0x7B2E};
  // Seven values: three whole 32-bit words and a trailing half word.
  uint16_t values[7];
  std::memcpy(values, input, sizeof values);
  // The length is in bytes, 14 here, not in values.
  mp3_pcm_to_unsigned(values, sizeof values);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(values[i], expected[i]) << "value " << i;
}

TEST(Mp3Pcm, SilenceIsMidScale) {
  uint16_t values[5] = {1, 2, 3, 4, 5};
  // Eight bytes cover four values; the fifth is there to show an overrun.
  mp3_pcm_silence(values, 8);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(values[i], 0x8000);
  EXPECT_EQ(values[4], 5) << "nothing past the given bytes";
}

}  // namespace

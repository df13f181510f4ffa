// Stream decoding driven buffer by buffer, as a poll would, without a sound
// device: clips, seeking and the block-fed Mp3Stream.
#include "audio/mp3_stream.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "audio/mp3.h"
#include "tests/audio/mp3_test_support.h"

namespace {

struct StreamDeleter {
  void operator()(Mp3Stream* stream) const { mp3_destroy_stream(stream); }
};
using StreamPtr = std::unique_ptr<Mp3Stream, StreamDeleter>;

constexpr int kFramesPerBuffer = 5;

// One buffer of `frames` frames filled from the clip, as signed PCM.
Pcm fill_once(Mp3Clip* clip, int* result, int frames = kFramesPerBuffer) {
  std::vector<unsigned char> buffer(frames * clip->decoded_bytes_per_frame, 0xAB);
  *result = mp3_clip_fill_buffer(clip, buffer.data(), frames);
  return signed_pcm_of_buffer(buffer.data(), static_cast<int>(buffer.size()));
}

// Everything a non-looping clip hands a stream until it reports the end.
Pcm stream_to_end(Mp3Clip* clip, int* buffers_after_music, int* last_result) {
  Pcm all;
  *buffers_after_music = 0;
  for (int guard = 0; guard < 100000; ++guard) {
    const int frame_before = mp3_clip_pos_frames(clip);
    const Pcm buffer = fill_once(clip, last_result);
    if (frame_before == 0 && mp3_clip_pos_frames(clip) == 0 && !all.empty()) ++*buffers_after_music;
    all.insert(all.end(), buffer.begin(), buffer.end());
    if (*last_result != MP3_OK) break;
  }
  return all;
}

Pcm sample_pcm(Mp3Clip* clip) {
  SamplePtr sample(mp3_clip_to_sample(clip));
  return sample ? signed_pcm_of(sample.get()) : Pcm();
}

bool all_silent(Pcm::const_iterator from, Pcm::const_iterator to) {
  return std::all_of(from, to, [](int16_t v) { return v == 0; });
}

// ---- Clips as streams -------------------------------------------------------------

TEST(Mp3ClipStream, StreamedPcmEqualsTheWholeSampleAndEndsAfterDraining) {
  for (const char* file : {"cbr128_44k_stereo.mp3", "vbr_xing_44k_stereo.mp3", "mpeg2_l3_22k_mono.mp3"}) {
    SCOPED_TRACE(file);
    const Bytes bytes = read_fixture(file);
    ClipPtr clip = clip_of(bytes);
    ASSERT_NE(clip, nullptr);
    const Pcm reference = reference_pcm(bytes);
    int drained = 0;
    int result = 0;
    const Pcm streamed = stream_to_end(clip.get(), &drained, &result);
    EXPECT_EQ(result, MP3_POLL_FINISHED);
    EXPECT_EQ(drained, 2) << "silent buffers after the music, the last one reporting the end";
    ASSERT_GE(streamed.size(), reference.size());
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), streamed.begin()));
    EXPECT_TRUE(all_silent(streamed.begin() + reference.size(), streamed.end()));
    const Pcm sample = sample_pcm(clip.get());
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), sample.begin()));
    // After the end the clip is rewound and plays again from the start.
    EXPECT_EQ(mp3_clip_pos_bytes(clip.get()), 0);
  }
}

// lame's Info frame at the start yields no sound on any pass.
TEST(Mp3ClipStream, LoopingClipGoesOnFromTheStartWithoutAGap) {
  for (const char* file : {"mpeg25_l3_8k_mono.mp3", "cbr128_44k_stereo.mp3"}) {
    SCOPED_TRACE(file);
    const Bytes bytes = read_fixture(file);
    ClipPtr clip = clip_of(bytes);
    ASSERT_NE(clip, nullptr);
    mp3_clip_set_loop(clip.get(), 1);
    EXPECT_EQ(mp3_clip_is_looping(clip.get()), 1);
    const Pcm reference = reference_pcm(bytes);
    Pcm streamed;
    while (streamed.size() < 3 * reference.size()) {
      int result = 0;
      const Pcm buffer = fill_once(clip.get(), &result);
      ASSERT_EQ(result, MP3_OK);
      streamed.insert(streamed.end(), buffer.begin(), buffer.end());
    }
    for (int pass = 0; pass < 3; ++pass) {
      SCOPED_TRACE(pass);
      EXPECT_TRUE(std::equal(reference.begin(), reference.end(), streamed.begin() + pass * reference.size()));
    }
  }
}

TEST(Mp3ClipStream, GarbageAfterAValidStartLosesSyncAndRewinds) {
  const Bytes file = read_fixture("cbr128_44k_stereo.mp3");
  const std::vector<int> offsets = frame_offsets(file);
  Bytes damaged(file.begin(), file.begin() + offsets[12]);
  damaged.insert(damaged.end(), 5000, 0x11);
  ClipPtr clip = clip_of(damaged);
  ASSERT_NE(clip, nullptr);
  int result = MP3_OK;
  int buffers = 0;
  while (result == MP3_OK && buffers++ < 100) fill_once(clip.get(), &result);
  EXPECT_EQ(result, MP3_FRAME_LOST);
  EXPECT_EQ(mp3_clip_pos_bytes(clip.get()), 0);
  EXPECT_EQ(mp3_clip_pos_frames(clip.get()), 0);
}

TEST(Mp3ClipStream, DecoderThatCannotBeResetStopsTheStream) {
  const Bytes file = read_fixture("cbr128_44k_stereo.mp3");
  ClipPtr clip = clip_of(file);
  ASSERT_NE(clip, nullptr);
  mp3_clip_seek_frames(clip.get(), 10, 0);
  clip->rate_reduction = 3;  // no such reduction: the reset must fail
  int result = 0;
  const Pcm buffer = fill_once(clip.get(), &result);
  EXPECT_EQ(result, MP3_RESET_FAILED);
  EXPECT_TRUE(all_silent(buffer.begin(), buffer.end()));
  EXPECT_EQ(mp3_clip_pos_frames(clip.get()), 0);
}

TEST(Mp3ClipStream, FillingWithoutAClipOrFramesIsRefused) {
  unsigned char buffer[16];
  EXPECT_EQ(mp3_clip_fill_buffer(nullptr, buffer, 1), MP3_NOT_PLAYING);
  EXPECT_EQ(mp3_clip_poll(nullptr), MP3_NOT_PLAYING);
}

// ---- Seeking ------------------------------------------------------------------------

// Decodes a few buffers from the clip's current place; a buffer of
// kFramesPerBuffer frames per call.
//
// After a seek the decoder starts afresh in the middle of the music: the
// first frame lacks the bits it borrows from earlier frames (the bit
// reservoir), and it and the next two still carry the transform overlap
// and the synthesis filter's memory of that frame. From the fourth frame
// on the output equals the reference decoder's.
constexpr int kFramesSettlingAfterSeek = 3;
Pcm decode_from_here(Mp3Clip* clip, int buffers) {
  Pcm all;
  for (int i = 0; i < buffers; ++i) {
    int result = 0;
    const Pcm buffer = fill_once(clip, &result);
    all.insert(all.end(), buffer.begin(), buffer.end());
  }
  return all;
}

// The reference's PCM from frame `first` of the file (counting the file's
// frames; the reference leaves the first out when it is a tag frame).
bool matches_reference_from(const Pcm& got, size_t got_from, const Pcm& reference, int first, int skipped,
                            int values_per_frame, int frames) {
  const size_t from = static_cast<size_t>(first - skipped) * values_per_frame;
  const size_t count = static_cast<size_t>(frames) * values_per_frame;
  if (from + count > reference.size() || got_from + count > got.size()) return false;
  return std::equal(reference.begin() + from, reference.begin() + from + count, got.begin() + got_from);
}

TEST(Mp3Seek, WithoutATableOffsetIsFrameTimesFrameLength) {
  const Bytes file = without_info_tag(read_fixture("cbr128_44k_stereo.mp3"));
  ClipPtr clip = clip_of(file);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->xing, nullptr);
  ASSERT_EQ(mp3_clip_seek_frames(clip.get(), 40, 0), 0);
  EXPECT_EQ(mp3_clip_pos_frames(clip.get()), 40);
  EXPECT_EQ(mp3_clip_pos_bytes(clip.get()), 40 * 417);
  // Padding slots put frame 40 a few bytes further on: decoding finds the
  // first frame at or after the offset and goes on from there.
  const std::vector<int> offsets = frame_offsets(file);
  const int found =
      static_cast<int>(std::lower_bound(offsets.begin(), offsets.end(), 40 * 417) - offsets.begin());
  const Pcm got = decode_from_here(clip.get(), 4);
  // Without its mark the tag frame is decoded like any other, by the
  // reference too, so no frame is left out.
  EXPECT_TRUE(matches_reference_from(got, kFramesSettlingAfterSeek * 2304, reference_pcm(file),
                                     found + kFramesSettlingAfterSeek, 0, 2304, 15));
}

TEST(Mp3Seek, TimeConvertsThroughMillisecondsPerFrameAndIsClamped) {
  const Bytes file = read_fixture("cbr128_44k_stereo.mp3");
  ClipPtr clip = clip_of(file);
  ASSERT_NE(clip, nullptr);
  const double ms_per_frame = mp3_clip_ms_per_frame(clip.get());
  EXPECT_NEAR(ms_per_frame, 1152 * 1000.0 / 44100, 1e-9);
  const int total = mp3_clip_length_frames(clip.get());
  struct Step {
    int (*seek)(Mp3Clip*, int, int);
    int amount;
    int relative;
    int frame;
  };
  const Step steps[] = {
      {mp3_clip_seek_ms, 1000, 0, static_cast<int>(1000 / ms_per_frame)},  // 38
      {mp3_clip_seek_secs, 2, 0, static_cast<int>(2000 / ms_per_frame)},   // 76
      {mp3_clip_seek_frames, 5, 1, static_cast<int>(2000 / ms_per_frame) + 5},
      {mp3_clip_seek_ms, -500, 1,
       static_cast<int>(2000 / ms_per_frame) + 5 - static_cast<int>(500 / ms_per_frame)},
      {mp3_clip_seek_frames, 1000000, 0, total},
      {mp3_clip_seek_secs, -100, 1, 0},
      {mp3_clip_seek_bytes, 1000, 0, 1000 / 417},
      {mp3_clip_seek_bytes, 4170, 1, 5170 / 417},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.amount);
    ASSERT_EQ(step.seek(clip.get(), step.amount, step.relative), 0);
    EXPECT_EQ(mp3_clip_pos_frames(clip.get()), step.frame);
    EXPECT_EQ(clip->reset_pending, 1);
  }
  EXPECT_EQ(mp3_clip_pos_bytes(clip.get()), 5170);
  EXPECT_EQ(mp3_clip_pos_ms(clip.get()), static_cast<int>(12 * ms_per_frame));
  EXPECT_EQ(mp3_clip_length_ms(clip.get()), static_cast<int>(total * ms_per_frame));
  EXPECT_EQ(mp3_clip_length_secs(clip.get()), static_cast<int>(total * ms_per_frame) / 1000);
  EXPECT_EQ(mp3_clip_seek_frames(nullptr, 1, 0), -1);
}

// The table gives, for each percent of the playing time, where in the data
// (in 256ths) that moment lies.
int toc_offset(const Mp3XingHeader& xing, int frame, int data_length) {
  const double percent = frame * 100.0 / xing.frames;
  const int i = std::min(static_cast<int>(percent), 99);
  const double a = xing.toc[i];
  const double b = i < 99 ? xing.toc[i + 1] : 256;
  return static_cast<int>((a + (b - a) * (percent - i)) / 256.0 * data_length);
}

TEST(Mp3Seek, XingTableTurnsAFrameIntoAnInterpolatedOffset) {
  const Bytes file = read_fixture("vbr_xing_44k_stereo.mp3");
  const std::vector<int> offsets = frame_offsets(file);
  const Pcm reference = reference_pcm(file);
  ClipPtr clip = clip_of(file);
  ASSERT_NE(clip, nullptr);
  ASSERT_NE(clip->xing, nullptr);
  for (int frame : {17, 60, 101, 150}) {
    SCOPED_TRACE(frame);
    ASSERT_EQ(mp3_clip_seek_frames(clip.get(), frame, 0), 0);
    const int offset = toc_offset(*clip->xing, frame, clip->data_length);
    EXPECT_EQ(mp3_clip_pos_bytes(clip.get()), offset);
    EXPECT_EQ(mp3_clip_pos_frames(clip.get()), frame);
    // Decoding starts at the first frame at or after the offset, which the
    // table places within a few frames of the one asked for.
    const int found =
        static_cast<int>(std::lower_bound(offsets.begin(), offsets.end(), offset) - offsets.begin());
    EXPECT_LE(std::abs(found - frame), 3);
    const Pcm got = decode_from_here(clip.get(), 4);
    EXPECT_TRUE(matches_reference_from(got, kFramesSettlingAfterSeek * 2304, reference,
                                       found + kFramesSettlingAfterSeek, 1, 2304, 15));
  }
}

// ---- The block-fed stream -----------------------------------------------------------------

// A caller that reads a file into the stream's blocks as fast as the
// stream takes them, from the file's start again whenever it asks.
struct BlockFeeder {
  const Bytes& file;
  int block_size;
  size_t fed;  // file bytes handed over so far in this pass

  void feed(Mp3Stream* stream) {
    while (void* block = mp3_stream_block_to_fill(stream)) {
      if (mp3_stream_wants_start(stream)) fed = 0;
      const size_t bytes = std::min(file.size() - fed, static_cast<size_t>(block_size));
      std::copy(file.begin() + fed, file.begin() + fed + bytes, static_cast<unsigned char*>(block));
      fed += bytes;
      mp3_stream_block_filled(stream, static_cast<int>(bytes));
    }
  }
};

StreamPtr stream_of(const Bytes& file, int block_size) {
  return StreamPtr(mp3_create_stream(file.data(), block_size, static_cast<int>(file.size())));
}

// One buffer of `frames` frames filled from the stream, as signed PCM.
Pcm fill_once(Mp3Stream* stream, int* result, int frames = kFramesPerBuffer) {
  std::vector<unsigned char> buffer(frames * stream->decoded_bytes_per_frame, 0xAB);
  *result = mp3_stream_fill_buffer(stream, buffer.data(), frames);
  return signed_pcm_of_buffer(buffer.data(), static_cast<int>(buffer.size()));
}

// Feeds a file to an Mp3Stream in blocks and collects everything it decodes
// until it reports the end.
Pcm stream_in_blocks(const Bytes& file, int block_size, int* result) {
  StreamPtr stream = stream_of(file, block_size);
  if (!stream) return Pcm();
  BlockFeeder feeder{file, block_size, std::min(file.size(), static_cast<size_t>(block_size))};
  Pcm all;
  for (int guard = 0; guard < 100000; ++guard) {
    feeder.feed(stream.get());
    const Pcm pcm = fill_once(stream.get(), result);
    all.insert(all.end(), pcm.begin(), pcm.end());
    if (*result != MP3_OK) break;
  }
  return all;
}

// Index of the first value where the two differ (or where one ends), or
// -1 when they are equal.
long first_difference(const Pcm& a, const Pcm& b) {
  const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (at.first == a.end() && at.second == b.end()) return -1;
  return static_cast<long>(at.first - a.begin());
}

TEST(Mp3BlockStream, BlocksOf4096And8192GiveTheWholeClipsPcm) {
  const Bytes tune = read_fixture("tune_30s_128k.mp3");
  ClipPtr clip = clip_of(tune);
  ASSERT_NE(clip, nullptr);
  const Pcm reference = reference_pcm(tune);
  const Pcm whole = sample_pcm(clip.get());
  ASSERT_TRUE(std::equal(reference.begin(), reference.end(), whole.begin()));
  for (int block_size : {4096, 8192}) {
    SCOPED_TRACE(block_size);
    int result = 0;
    const Pcm streamed = stream_in_blocks(tune, block_size, &result);
    EXPECT_EQ(result, MP3_POLL_FINISHED);
    ASSERT_GE(streamed.size(), reference.size());
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), streamed.begin()));
    EXPECT_TRUE(all_silent(streamed.begin() + reference.size(), streamed.end()));
  }
}

// The same music with no tag, ID3v2 tags shorter than a frame, longer than
// four frames and longer than a block (its "picture" holding frames of the
// music), and an ID3v1 tag at the end.
const char* const kTaggedFiles[] = {"short_128k_no_tag.mp3", "short_128k_id3v2_131.mp3",
                                    "short_128k_id3v2_2010.mp3", "short_128k_id3v2_5131.mp3",
                                    "short_128k_id3v1.mp3"};
constexpr int kPasses = 3;

// Every pass of a looping clip is the whole music, with no gap between.
Pcm looping_clip_pcm(const Bytes& file, size_t values) {
  ClipPtr clip = clip_of(file);
  Pcm all;
  if (!clip) return all;
  mp3_clip_set_loop(clip.get(), 1);
  while (all.size() < values) {
    int result = 0;
    const Pcm buffer = fill_once(clip.get(), &result);
    if (result != MP3_OK) return Pcm();
    all.insert(all.end(), buffer.begin(), buffer.end());
  }
  return all;
}

TEST(Mp3BlockStream, LoopsLikeALoopingClipWhateverTheTags) {
  for (const char* name : kTaggedFiles) {
    const Bytes file = read_fixture(name);
    const Pcm music = reference_pcm(file);
    ASSERT_FALSE(music.empty()) << name;
    const Pcm clip = looping_clip_pcm(file, kPasses * music.size() + music.size() / 2);
    ASSERT_FALSE(clip.empty()) << name;
    for (int pass = 0; pass < kPasses; ++pass) {
      const Pcm one(clip.begin() + pass * music.size(), clip.begin() + (pass + 1) * music.size());
      ASSERT_EQ(first_difference(one, music), -1) << name << ": the clip's pass " << pass;
    }
    for (int block_size : {4096, 8192}) {
      SCOPED_TRACE(std::string(name) + ", blocks of " + std::to_string(block_size));
      StreamPtr stream = stream_of(file, block_size);
      ASSERT_NE(stream, nullptr);
      mp3_stream_set_loop(stream.get(), 1);
      BlockFeeder feeder{file, block_size, static_cast<size_t>(block_size)};
      Pcm streamed;
      int worst_frame = 0;
      while (streamed.size() < clip.size()) {
        feeder.feed(stream.get());
        int result = 0;
        const Pcm buffer = fill_once(stream.get(), &result);
        ASSERT_EQ(result, MP3_OK) << "after " << streamed.size() << " values";
        streamed.insert(streamed.end(), buffer.begin(), buffer.end());
        worst_frame = std::max(worst_frame, mp3_stream_pos_frames(stream.get()));
      }
      EXPECT_EQ(first_difference(streamed, clip), -1);
      EXPECT_LE(worst_frame, mp3_stream_length_frames(stream.get()));
    }
  }
}

// Positions seen after one buffer of one frame each: the first music frame
// is frame 1, every buffer one more, up to the length and never past it.
void expect_positions_count_music(const std::vector<int>& frames, const std::vector<int>& ms, int length,
                                  int length_ms) {
  ASSERT_GE(frames.size(), static_cast<size_t>(length));
  for (int k = 0; k < length; ++k) ASSERT_EQ(frames[k], k + 1) << "after buffer " << k;
  EXPECT_EQ(*std::max_element(frames.begin(), frames.end()), length);
  EXPECT_EQ(*std::max_element(ms.begin(), ms.end()), length_ms);
}

// Played to the end, a file's position reaches its length and stops there:
// the encoder's tag frame (Xing, or Info in a constant-bitrate file) is not
// counted. (A clip rewinds as soon as it meets the end: buffers of one frame
// show its position after every frame.)
TEST(Mp3Position, CountsMusicFramesUpToTheLengthAndNeverPastIt) {
  for (const char* name : {"cbr128_44k_stereo.mp3", "vbr_xing_44k_stereo.mp3", "short_128k_id3v2_2010.mp3",
                           "short_128k_id3v1.mp3", "mpeg2_l3_22k_mono.mp3"}) {
    SCOPED_TRACE(name);
    const Bytes file = read_fixture(name);
    ClipPtr clip = clip_of(file);
    ASSERT_NE(clip, nullptr);
    std::vector<int> frames, ms;
    for (int result = MP3_OK; result == MP3_OK;) {
      fill_once(clip.get(), &result, 1);
      frames.push_back(mp3_clip_pos_frames(clip.get()));
      ms.push_back(mp3_clip_pos_ms(clip.get()));
    }
    expect_positions_count_music(frames, ms, mp3_clip_length_frames(clip.get()),
                                 mp3_clip_length_ms(clip.get()));
    StreamPtr stream = stream_of(file, 4096);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(mp3_stream_length_frames(stream.get()), mp3_clip_length_frames(clip.get()));
    BlockFeeder feeder{file, 4096, 4096};
    frames.clear();
    ms.clear();
    int result = MP3_OK;
    while (result == MP3_OK) {
      feeder.feed(stream.get());
      fill_once(stream.get(), &result, 1);
      frames.push_back(mp3_stream_pos_frames(stream.get()));
      ms.push_back(mp3_stream_pos_ms(stream.get()));
    }
    EXPECT_EQ(result, MP3_POLL_FINISHED);
    expect_positions_count_music(frames, ms, mp3_stream_length_frames(stream.get()),
                                 mp3_stream_length_ms(stream.get()));
  }
}

// A tag frame that counts fewer frames than the file holds: every frame is
// still played, and the position stays at the length.
TEST(Mp3Position, StopsAtAShortFrameCount) {
  Bytes file = read_fixture("cbr128_44k_stereo.mp3");
  ASSERT_EQ(std::string(file.begin() + 36, file.begin() + 40), "Info");
  ASSERT_TRUE(file[43] & 1) << "the frame count is present";
  std::fill(file.begin() + 44, file.begin() + 48, 0);
  file[47] = 3;
  ClipPtr clip = clip_of(file);
  StreamPtr stream = stream_of(file, 4096);
  ASSERT_NE(clip, nullptr);
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(mp3_clip_length_frames(clip.get()), 3);
  ASSERT_EQ(mp3_stream_length_frames(stream.get()), 3);
  BlockFeeder feeder{file, 4096, 4096};
  int clip_furthest = 0;
  int stream_furthest = 0;
  int buffers = 0;
  for (int result = MP3_OK; result == MP3_OK; ++buffers) {
    fill_once(clip.get(), &result, 1);
    clip_furthest = std::max(clip_furthest, mp3_clip_pos_frames(clip.get()));
  }
  for (int result = MP3_OK; result == MP3_OK;) {
    feeder.feed(stream.get());
    fill_once(stream.get(), &result, 1);
    stream_furthest = std::max(stream_furthest, mp3_stream_pos_frames(stream.get()));
  }
  EXPECT_GT(buffers, 100) << "every frame played";
  EXPECT_EQ(clip_furthest, 3);
  EXPECT_EQ(stream_furthest, 3);
}

TEST(Mp3BlockStream, PaddedFreeFormatLayerOneStreamsLikeTheStandardFraming) {
  const Pcm reference = reference_pcm_of_file(fixture_path("layer1_44k_stereo.mp1"));
  ASSERT_FALSE(reference.empty());
  for (const char* name : {"free_format_layer1_padded_44k_stereo.mp1", "free_format_layer1_44k_stereo.mp1"}) {
    SCOPED_TRACE(name);
    int result = 0;
    const Pcm streamed = stream_in_blocks(read_fixture(name), 4096, &result);
    EXPECT_EQ(result, MP3_POLL_FINISHED);
    ASSERT_GE(streamed.size(), reference.size());
    EXPECT_EQ(first_difference(Pcm(streamed.begin(), streamed.begin() + reference.size()), reference), -1);
    EXPECT_TRUE(all_silent(streamed.begin() + reference.size(), streamed.end()));
  }
}

TEST(Mp3BlockStream, FindsTheFirstFrameAnywhereInTheFirstBlockAndSkipsInnerTags) {
  const Bytes music = read_fixture("mpeg2_l3_22k_mono.mp3");
  Bytes junk_then_music(700, 0x42);
  junk_then_music.insert(junk_then_music.end(), music.begin(), music.end());
  Bytes tag(128, 0xFF);
  std::copy_n("TAG", 3, tag.begin());
  // Two files back to back, each ending with an ID3v1 tag.
  Bytes joined = junk_then_music;
  joined.insert(joined.end(), tag.begin(), tag.end());
  joined.insert(joined.end(), music.begin(), music.end());
  joined.insert(joined.end(), tag.begin(), tag.end());
  // The decoder runs on from the first copy into the second, as the
  // reference does over the two copies without junk and tags.
  Bytes twice = music;
  twice.insert(twice.end(), music.begin(), music.end());
  const Pcm reference = reference_pcm(twice);
  int result = 0;
  const Pcm streamed = stream_in_blocks(joined, 4096, &result);
  EXPECT_EQ(result, MP3_POLL_FINISHED);
  ASSERT_GE(streamed.size(), reference.size());
  EXPECT_TRUE(std::equal(reference.begin(), reference.end(), streamed.begin()));
}

TEST(Mp3BlockStream, ReportsLikeAClipAndSeeksToAByteOffset) {
  const Bytes tune = without_info_tag(read_fixture("tune_30s_128k.mp3"));
  ClipPtr clip = clip_of(tune);
  StreamPtr stream(mp3_create_stream(tune.data(), 8192, static_cast<int>(tune.size())));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(mp3_stream_length_frames(stream.get()), mp3_clip_length_frames(clip.get()));
  EXPECT_EQ(mp3_stream_rate(stream.get()), 44100);
  EXPECT_EQ(mp3_stream_stereo(stream.get()), -1);
  EXPECT_EQ(mp3_stream_layer(stream.get()), 3);
  EXPECT_EQ(mp3_stream_bitrate(stream.get()), 128000);
  EXPECT_EQ(mp3_stream_seek_frames(stream.get(), 100), 100 * 417);
  EXPECT_EQ(mp3_stream_pos_frames(stream.get()), 100);
  EXPECT_EQ(mp3_stream_seek_secs(stream.get(), 10),
            static_cast<int>(10000 / mp3_stream_ms_per_frame(stream.get())) * 417);
  // No data until the caller feeds from the offset.
  std::vector<unsigned char> buffer(kFramesPerBuffer * stream->decoded_bytes_per_frame);
  EXPECT_EQ(mp3_stream_fill_buffer(stream.get(), buffer.data(), kFramesPerBuffer), MP3_NEEDS_DATA);
  EXPECT_NE(mp3_stream_block_to_fill(stream.get()), nullptr);
}

// The caller feeds from the byte offset the seek returns: with a table of
// contents behind an ID3v2 tag, and without a table (frame x frame length).
TEST(Mp3BlockStream, PlaysFromTheOffsetItsSeekReturns) {
  struct SeekCase {
    Bytes file;
    int tag;      // bytes before the first frame
    int skipped;  // frames the reference leaves out (the tag frame)
    bool by_toc;
  };
  const SeekCase cases[] = {
      {without_info_tag(read_fixture("tune_30s_128k.mp3")), 0, 0, false},
      {read_fixture("short_128k_id3v2_2010.mp3"), 2010, 1, true},
  };
  for (const SeekCase& c : cases) {
    SCOPED_TRACE(c.tag);
    const Bytes audio(c.file.begin() + c.tag, c.file.end());
    const std::vector<int> offsets = frame_offsets(audio);
    const Pcm reference = reference_pcm(c.file);
    for (int frame : {0, 17, 40}) {
      SCOPED_TRACE(frame);
      StreamPtr stream = stream_of(c.file, 4096);
      ASSERT_NE(stream, nullptr);
      ASSERT_EQ(stream->xing != nullptr, c.by_toc);
      const int offset = mp3_stream_seek_frames(stream.get(), frame);
      const int in_audio =
          c.by_toc ? toc_offset(*stream->xing, frame, static_cast<int>(audio.size())) : frame * 417;
      EXPECT_EQ(offset, c.tag + in_audio);
      EXPECT_EQ(mp3_stream_pos_frames(stream.get()), frame);
      BlockFeeder feeder{c.file, 4096, static_cast<size_t>(offset)};
      Pcm got;
      for (int i = 0; i < 4; ++i) {
        feeder.feed(stream.get());
        int result = 0;
        const Pcm buffer = fill_once(stream.get(), &result);
        ASSERT_EQ(result, MP3_OK);
        got.insert(got.end(), buffer.begin(), buffer.end());
      }
      const int found =
          static_cast<int>(std::lower_bound(offsets.begin(), offsets.end(), in_audio) - offsets.begin());
      const int first = std::max(found, c.skipped);
      // From the start nothing needs to settle.
      const int settling = found == 0 ? 0 : kFramesSettlingAfterSeek;
      EXPECT_TRUE(matches_reference_from(got, static_cast<size_t>(settling) * 2304, reference,
                                         first + settling, c.skipped, 2304, 15));
    }
  }
}

// A first block inside the ID3v2 tag: the format is learnt from the blocks
// after the tag; until then the stream can neither play nor seek.
TEST(Mp3BlockStream, LearnsItsFormatAfterATagLongerThanTheFirstBlock) {
  const Bytes file = read_fixture("short_128k_id3v2_5131.mp3");
  StreamPtr stream = stream_of(file, 4096);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(mp3_stream_rate(stream.get()), 0);
  EXPECT_EQ(mp3_stream_length_frames(stream.get()), 0);
  EXPECT_EQ(mp3_stream_seek_frames(stream.get(), 3), -1);
  EXPECT_EQ(mp3_stream_play(stream.get(), 65536, 255, 128), -1);
  unsigned char buffer[4];
  EXPECT_EQ(mp3_stream_fill_buffer(stream.get(), buffer, 1), MP3_NEEDS_DATA);
  BlockFeeder feeder{file, 4096, 4096};
  feeder.feed(stream.get());
  EXPECT_EQ(mp3_stream_rate(stream.get()), 44100);
  EXPECT_EQ(mp3_stream_stereo(stream.get()), -1);
  EXPECT_EQ(stream->first_offset, 5131);
  ClipPtr clip = clip_of(file);
  EXPECT_EQ(mp3_stream_length_frames(stream.get()), mp3_clip_length_frames(clip.get()));
  // A tag with nothing after it that could be a frame: no stream at all
  // when the file ends inside the tag, and lost sync when it goes on.
  Bytes only_tag(file.begin(), file.begin() + 5131);
  EXPECT_EQ(mp3_create_stream(only_tag.data(), 8192, static_cast<int>(only_tag.size())), nullptr);
  only_tag.resize(12000, 0);
  StreamPtr lost = stream_of(only_tag, 4096);
  ASSERT_NE(lost, nullptr);
  BlockFeeder zeros{only_tag, 4096, 4096};
  zeros.feed(lost.get());
  EXPECT_EQ(mp3_stream_fill_buffer(lost.get(), buffer, 1), MP3_FRAME_LOST);
}

TEST(Mp3BlockStream, NoHeaderInTheFirstBlockGivesNoStream) {
  const Bytes zeros(4096, 0);
  EXPECT_EQ(mp3_create_stream(zeros.data(), 4096, -1), nullptr);
  EXPECT_EQ(mp3_create_stream(nullptr, 4096, -1), nullptr);
}

}  // namespace

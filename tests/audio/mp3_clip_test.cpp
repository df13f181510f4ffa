// Decoding the fixture files into samples, checked value for value against
// the reference decoder (the mpg123 program over the same library).
#include <allegro.h>
#include <gtest/gtest.h>

#include <memory>

#include "audio/mp3.h"
#include "tests/audio/mp3_test_support.h"

namespace {

struct FixtureCase {
  const char* file;
  int rate;
  int stereo;
  int layer;
  int bitrate;  // 0: not checked
  int values_per_frame;
  const char* reference_file;  // decoded by the reference instead of `file` (null: the file itself)
};

// The three Layer I files carry the same frames, framed at 384 kbit/s and
// in free format without and with padding slots. The reference decoder
// takes a Layer I padding slot in free format for one byte, loses every
// second frame of the padded file and resynchronises; it decodes the same
// frames in the other two framings.
const FixtureCase kFixtures[] = {
    {"cbr128_44k_stereo.mp3", 44100, -1, 3, 128000, 2304, nullptr},
    {"vbr_xing_44k_stereo.mp3", 44100, -1, 3, 128000, 2304, nullptr},
    {"mpeg2_l3_22k_mono.mp3", 22050, 0, 3, 32000, 576, nullptr},
    {"mpeg25_l3_8k_mono.mp3", 8000, 0, 3, 16000, 576, nullptr},
    {"mpeg1_l2_44k_stereo.mp2", 44100, -1, 2, 192000, 2304, nullptr},
    {"free_format_44k_stereo.mp3", 44100, -1, 3, 0, 2304, nullptr},
    {"short_128k_no_tag.mp3", 44100, -1, 3, 128000, 2304, nullptr},
    {"short_128k_id3v2_131.mp3", 44100, -1, 3, 128000, 2304, nullptr},
    {"short_128k_id3v2_2010.mp3", 44100, -1, 3, 128000, 2304, nullptr},
    {"short_128k_id3v2_5131.mp3", 44100, -1, 3, 128000, 2304, nullptr},
    {"short_128k_id3v1.mp3", 44100, -1, 3, 128000, 2304, nullptr},
    {"layer1_44k_stereo.mp1", 44100, -1, 1, 384000, 768, nullptr},
    {"free_format_layer1_44k_stereo.mp1", 44100, -1, 1, 400 * 44100 / 48, 768, nullptr},
    {"free_format_layer1_padded_44k_stereo.mp1", 44100, -1, 1, 400 * 44100 / 48, 768,
     "free_format_layer1_44k_stereo.mp1"},
};

// The sample holds the reference's values first; anything after them (room
// for a frame the library skips, such as an Info frame) must be silent.
void expect_reference_then_silence(const Pcm& got, const Pcm& reference, int values_per_frame) {
  ASSERT_FALSE(reference.empty()) << "the reference decoder gave nothing (is mpg123 installed?)";
  ASSERT_GE(got.size(), reference.size());
  EXPECT_LE(got.size() - reference.size(), static_cast<size_t>(values_per_frame));
  size_t first_difference = 0;
  while (first_difference < reference.size() && got[first_difference] == reference[first_difference]) {
    ++first_difference;
  }
  EXPECT_EQ(first_difference, reference.size()) << "first differing value";
  for (size_t i = reference.size(); i < got.size(); ++i) ASSERT_EQ(got[i], 0) << "at value " << i;
}

TEST(Mp3Clip, EveryFixtureDecodesLikeTheReferenceDecoder) {
  for (const FixtureCase& c : kFixtures) {
    SCOPED_TRACE(c.file);
    const Bytes bytes = read_fixture(c.file);
    ASSERT_FALSE(bytes.empty());
    ClipPtr clip(mp3_create_clip(bytes.data(), static_cast<int>(bytes.size())));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(mp3_clip_rate(clip.get()), c.rate);
    EXPECT_EQ(mp3_clip_stereo(clip.get()), c.stereo);
    EXPECT_EQ(mp3_clip_layer(clip.get()), c.layer);
    EXPECT_EQ(mp3_clip_bits(clip.get()), 16);
    if (c.bitrate) {
      EXPECT_EQ(mp3_clip_bitrate(clip.get()), c.bitrate);
    }
    EXPECT_EQ(clip->decoded_bytes_per_frame, c.values_per_frame * 2);
    // Known before decoding, as the game's bound on the tune's length needs it.
    const int length = mp3_clip_sample_length(clip.get());
    SamplePtr sample(mp3_clip_to_sample(clip.get()));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(static_cast<int>(sample->len), length);
    EXPECT_EQ(sample->bits, 16);
    EXPECT_EQ(sample->stereo, c.stereo != 0 ? 1 : 0);
    EXPECT_EQ(static_cast<int>(sample->freq), c.rate);
    const char* reference_file = c.reference_file != nullptr ? c.reference_file : c.file;
    expect_reference_then_silence(signed_pcm_of(sample.get()),
                                  reference_pcm_of_file(fixture_path(reference_file)), c.values_per_frame);
    EXPECT_EQ(mp3_clip_pos_bytes(clip.get()), 0) << "left rewound";
  }
}

TEST(Mp3Clip, LayerOneFixturesCarryTheSameMusicInEachFraming) {
  const Pcm standard = reference_pcm_of_file(fixture_path("layer1_44k_stereo.mp1"));
  ASSERT_EQ(standard.size(), 120u * 768);
  EXPECT_EQ(reference_pcm_of_file(fixture_path("free_format_layer1_44k_stereo.mp1")), standard);
  const Bytes padded = read_fixture("free_format_layer1_padded_44k_stereo.mp1");
  ClipPtr clip = clip_of(padded);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->frame_length, 400);
  EXPECT_EQ(mp3_clip_length_frames(clip.get()), static_cast<int>(padded.size()) / 400);
}

struct OptionCase {
  const char* file;
  int reduction;
  int mono;
  const char* reference_options;
  int rate;
  int stereo;
};

const OptionCase kOptions[] = {
    {"cbr128_44k_stereo.mp3", 1, 0, "--2to1", 22050, -1},
    {"cbr128_44k_stereo.mp3", 2, 0, "--4to1", 11025, -1},
    {"cbr128_44k_stereo.mp3", 0, 7, "--mono", 44100, 0},
    {"cbr128_44k_stereo.mp3", 1, 1, "--2to1 --mono", 22050, 0},
    {"mpeg2_l3_22k_mono.mp3", 1, 0, "--2to1", 11025, 0},
    {"mpeg1_l2_44k_stereo.mp2", 2, 1, "--4to1 --mono", 11025, 0},
};

TEST(Mp3Clip, RateReductionAndMonoMatchTheReferenceDecoder) {
  for (const OptionCase& c : kOptions) {
    SCOPED_TRACE(std::string(c.file) + " " + c.reference_options);
    const Bytes bytes = read_fixture(c.file);
    ClipPtr clip(mp3_create_clip_ex(bytes.data(), static_cast<int>(bytes.size()), c.reduction, c.mono));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->force_mono, c.mono ? 1 : 0);
    EXPECT_EQ(mp3_clip_rate(clip.get()), c.rate);
    EXPECT_EQ(mp3_clip_stereo(clip.get()), c.stereo);
    SamplePtr sample(mp3_clip_to_sample(clip.get()));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(static_cast<int>(sample->freq), c.rate);
    expect_reference_then_silence(signed_pcm_of(sample.get()),
                                  reference_pcm_of_file(fixture_path(c.file), c.reference_options),
                                  clip->decoded_bytes_per_frame / 2);
  }
}

TEST(Mp3Clip, RefusesARateReductionOutsideZeroToTwo) {
  const Bytes bytes = read_fixture("cbr128_44k_stereo.mp3");
  EXPECT_EQ(mp3_create_clip_ex(bytes.data(), static_cast<int>(bytes.size()), 3, 0), nullptr);
  EXPECT_EQ(mp3_create_clip_ex(bytes.data(), static_cast<int>(bytes.size()), -1, 0), nullptr);
}

// Without lame's Info frame every frame yields music: N frames, N x 1152
// sample frames, all of them the reference's.
TEST(Mp3Clip, StereoLayerThreeClipOfNFramesGivesNTimes1152SampleFrames) {
  const Bytes file = read_fixture("cbr128_44k_stereo.mp3");
  const std::vector<int> offsets = frame_offsets(file);
  ASSERT_GT(offsets.size(), 10u);
  const Bytes audio(file.begin() + offsets[1], file.end());  // without the Info frame
  const int frames = static_cast<int>(offsets.size()) - 1;
  ClipPtr clip(mp3_create_clip(audio.data(), static_cast<int>(audio.size())));
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(mp3_clip_length_frames(clip.get()), frames);
  SamplePtr sample(mp3_clip_to_sample(clip.get()));
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(static_cast<int>(sample->len), frames * 1152);
  EXPECT_EQ(sample->stereo, 1);
  EXPECT_EQ(signed_pcm_of(sample.get()), reference_pcm(audio));
}

// The Xing frame count leaves out the Xing frame itself; the sample still
// has room for every frame of music.
TEST(Mp3Clip, XingCountGivesTheLengthAndNoFrameIsDropped) {
  const Bytes file = read_fixture("vbr_xing_44k_stereo.mp3");
  ClipPtr clip(mp3_create_clip(file.data(), static_cast<int>(file.size())));
  ASSERT_NE(clip, nullptr);
  ASSERT_NE(clip->xing, nullptr);
  EXPECT_EQ(clip->xing->flags & 7u, 7u);
  const int frames_in_file = static_cast<int>(frame_offsets(file).size());
  EXPECT_EQ(mp3_clip_length_frames(clip.get()), static_cast<int>(clip->xing->frames));
  EXPECT_EQ(static_cast<int>(clip->xing->frames), frames_in_file - 1);
  SamplePtr sample(mp3_clip_to_sample(clip.get()));
  ASSERT_NE(sample, nullptr);
  const Pcm reference = reference_pcm(file);
  EXPECT_EQ(reference.size(), static_cast<size_t>(frames_in_file - 1) * 2304);
  expect_reference_then_silence(signed_pcm_of(sample.get()), reference, 2304);
}

// A looping tune must not pause at its end: with the encoder's tag frame
// ("Xing", or "Info" in a constant-bitrate file) the sample holds exactly the
// music, without silent frames after it.
TEST(Mp3Clip, TaggedFilesGiveExactlyTheMusicWithoutTrailingSilence) {
  for (const char* name : {"cbr128_44k_stereo.mp3", "vbr_xing_44k_stereo.mp3", "tune_30s_128k.mp3"}) {
    SCOPED_TRACE(name);
    const Bytes file = read_fixture(name);
    ClipPtr clip(mp3_create_clip(file.data(), static_cast<int>(file.size())));
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(clip->xing, nullptr);
    SamplePtr sample(mp3_clip_to_sample(clip.get()));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(signed_pcm_of(sample.get()), reference_pcm(file));
  }
}

TEST(Mp3Clip, ConvertsAgainFromTheStartEveryTime) {
  const Bytes file = read_fixture("mpeg2_l3_22k_mono.mp3");
  ClipPtr clip(mp3_create_clip(file.data(), static_cast<int>(file.size())));
  ASSERT_NE(clip, nullptr);
  SamplePtr first(mp3_clip_to_sample(clip.get()));
  mp3_clip_seek_frames(clip.get(), 20, 0);
  SamplePtr second(mp3_clip_to_sample(clip.get()));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(signed_pcm_of(first.get()), signed_pcm_of(second.get()));
  EXPECT_EQ(mp3_clip_pos_frames(clip.get()), 0);
}

TEST(Mp3Clip, NoClipGivesNoSample) {
  EXPECT_EQ(mp3_clip_to_sample(nullptr), nullptr);
  EXPECT_EQ(mp3_clip_sample_length(nullptr), -1);
}

}  // namespace

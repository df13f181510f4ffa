// Playing clips through Allegro audio streams on a real (silent) sound
// device: ALSA's null device, chosen by a private HOME/.asoundrc, so the
// mixer asks for buffers at the speed of playback.
#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "audio/mp3.h"
#include "platform/background_thread.h"
#include "tests/audio/mp3_test_support.h"

namespace {

// At 1152 samples a frame and 44100 Hz, four frames make 4608 samples, about 104 ms of sound per
// buffer.
constexpr int kBufferFrames = 4;
constexpr int kTimeoutMs = 10000;

// The sound device is opened once for the suite, while every test gets fresh clip bytes and builds
// its own clip from them. Tests either poll by hand through poll_until_done or let the timer do
// it.
class Mp3Playback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/bramwick-sound-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // install_sound makes ALSA look for them.
    std::ofstream(std::string(pattern) + "/.asoundrc") << "pcm.!default { type null }\n";
    setenv("HOME", pattern, 1);
    // As the game does: what the driver registers is the sound's, fed unasked.
    background_thread_sound_starting(true);
    const int installed = install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr);
    // Cleared before the assertions, because a failing ASSERT returns at once and would leave the
    // flag set.
    background_thread_sound_starting(false);
    ASSERT_EQ(installed, 0);
    ASSERT_NE(digi_driver, nullptr);
    ASSERT_GT(digi_driver->voices, 0) << "no digital sound driver: ALSA's null device was not opened";
  }

  // The music of the CBR fixture: the Info frame and 24 frames (0.6 s).
  void SetUp() override {
    const Bytes file = read_fixture("cbr128_44k_stereo.mp3");
    // Entry 25 is where the 26th frame starts, so the copy ends exactly on a frame boundary: 24 x
    // 1152 / 44100 gives about 0.63 s of music.
    bytes_.assign(file.begin(), file.begin() + frame_offsets(file)[25]);
  }

  // Polls until the result is no longer MP3_OK (or time runs out).
  static int poll_until_done(Mp3Clip* clip) {
    // Only the requested rests are counted, so at most 5000 polls are made. A timeout returns
    // MP3_OK, which fails the callers' comparison with the expected end result.
    for (int waited = 0; waited < kTimeoutMs; waited += 2) {
      const int result = mp3_clip_poll(clip);
      if (result != MP3_OK) return result;
      rest(2);
    }
    return MP3_OK;
  }

  Bytes bytes_;
};

TEST_F(Mp3Playback, PlaysToTheEndThenStopsAndRewinds) {
  ClipPtr clip = clip_of(bytes_);
  ASSERT_NE(clip, nullptr);
  const int buffer = kBufferFrames * clip->decoded_bytes_per_frame;
  ASSERT_EQ(mp3_clip_play(clip.get(), buffer, 200, 64), 0);
  EXPECT_EQ(clip->playback.frames_per_poll, kBufferFrames);
  AUDIOSTREAM* stream = mp3_clip_audio_stream(clip.get());
  ASSERT_NE(stream, nullptr);
  // The stream's length is in samples per channel, not bytes: 4 x 1152 = 4608.
  EXPECT_EQ(stream->len, kBufferFrames * 1152);
  EXPECT_EQ(voice_get_volume(stream->voice), 200);
  EXPECT_EQ(voice_get_pan(stream->voice), 64);
  EXPECT_EQ(mp3_clip_is_playing(clip.get()), 1);
  EXPECT_EQ(mp3_clip_play(clip.get(), buffer, 255, 128), 0) << "already playing: nothing happens";
  // The same pointer shows that the second play did not replace the running stream.
  EXPECT_EQ(mp3_clip_audio_stream(clip.get()), stream);
  EXPECT_EQ(mp3_clip_poll(clip.get()), MP3_OK);
  EXPECT_NE(mp3_clip_audio_buffer(clip.get()), nullptr);
  EXPECT_EQ(poll_until_done(clip.get()), MP3_POLL_FINISHED);
  EXPECT_EQ(mp3_clip_is_playing(clip.get()), 0);
  EXPECT_EQ(mp3_clip_audio_stream(clip.get()), nullptr);
  EXPECT_EQ(mp3_clip_poll(clip.get()), MP3_NOT_PLAYING);
  EXPECT_EQ(mp3_clip_pos_bytes(clip.get()), 0);
}

TEST_F(Mp3Playback, BufferShorterThanAFrameIsRefused) {
  ClipPtr clip = clip_of(bytes_);
  ASSERT_NE(clip, nullptr);
  // One byte less than a frame leaves room for zero whole frames.
  EXPECT_EQ(mp3_clip_play(clip.get(), clip->decoded_bytes_per_frame - 1, 255, 128), -1);
  EXPECT_EQ(clip->playback.frames_per_poll, -1);
  EXPECT_EQ(mp3_clip_is_playing(clip.get()), 0);
  EXPECT_EQ(mp3_clip_play(nullptr, 100000, 255, 128), -1);
}

TEST_F(Mp3Playback, SpeedVolumeAndPanReachTheVoice) {
  ClipPtr clip = clip_of(bytes_);
  ASSERT_NE(clip, nullptr);
  // Speed is in thousandths of normal: 2000 doubles 44100 to 88200 Hz, and 500 below halves it to
  // 22050.
  ASSERT_EQ(mp3_clip_play_ex(clip.get(), kBufferFrames * clip->decoded_bytes_per_frame, 255, 128, 2000, 0),
            0);
  AUDIOSTREAM* stream = mp3_clip_audio_stream(clip.get());
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(voice_get_frequency(stream->voice), 2 * 44100);
  mp3_clip_adjust(clip.get(), 100, 30, 500, 1);
  EXPECT_EQ(voice_get_frequency(stream->voice), 44100 / 2);
  EXPECT_EQ(voice_get_volume(stream->voice), 100);
  EXPECT_EQ(voice_get_pan(stream->voice), 30);
  EXPECT_EQ(mp3_clip_is_looping(clip.get()), 1);
  mp3_clip_stop(clip.get());
  EXPECT_EQ(mp3_clip_is_playing(clip.get()), 0);
}

TEST_F(Mp3Playback, LostSyncStopsAndRewinds) {
  Bytes damaged = bytes_;
  // A frame header starts with 0xFF, so no header can be found within this run of 0x11.
  damaged.insert(damaged.end(), 4000, 0x11);
  // Skips the 417-byte Info frame, so real music follows the gap; the clip must still report lost
  // sync.
  damaged.insert(damaged.end(), bytes_.begin() + 417, bytes_.end());
  ClipPtr clip = clip_of(damaged);
  ASSERT_NE(clip, nullptr);
  ASSERT_EQ(mp3_clip_play(clip.get(), kBufferFrames * clip->decoded_bytes_per_frame, 255, 128), 0);
  EXPECT_EQ(poll_until_done(clip.get()), MP3_FRAME_LOST);
  EXPECT_EQ(mp3_clip_is_playing(clip.get()), 0);
  EXPECT_EQ(mp3_clip_pos_bytes(clip.get()), 0);
}

// The timer thread polls while this thread asks, seeks and finally stops.
TEST_F(Mp3Playback, AutomaticPollingPlaysToTheEndOnTheTimerThread) {
  ClipPtr clip = clip_of(bytes_);
  ASSERT_NE(clip, nullptr);
  mp3_clip_set_auto_poll(clip.get(), 5);
  ASSERT_EQ(mp3_clip_play(clip.get(), kBufferFrames * clip->decoded_bytes_per_frame, 255, 128), 0);
  EXPECT_EQ(clip->playback.auto_poll, 1);
  int furthest = 0;
  int waited = 0;
  while (mp3_clip_is_playing(clip.get()) && waited < kTimeoutMs) {
    // Sampled during playback, since the position is back at zero once the end is reached.
    furthest = std::max(furthest, mp3_clip_pos_frames(clip.get()));
    rest(1);
    ++waited;
  }
  EXPECT_EQ(mp3_clip_is_playing(clip.get()), 0) << "the timer's polls reached the end";
  EXPECT_GT(furthest, 0);
  EXPECT_EQ(mp3_clip_pos_bytes(clip.get()), 0);
  mp3_clip_set_auto_poll(clip.get(), 0);
  EXPECT_EQ(clip->playback.auto_poll, 0);
}

TEST_F(Mp3Playback, SeekingAndStoppingWhileTheTimerPolls) {
  ClipPtr clip = clip_of(bytes_);
  ASSERT_NE(clip, nullptr);
  // Without looping, the 0.6 s of music could run out during the 300 seeks.
  mp3_clip_set_loop(clip.get(), 1);
  mp3_clip_set_auto_poll(clip.get(), 2);
  ASSERT_EQ(mp3_clip_play(clip.get(), kBufferFrames * clip->decoded_bytes_per_frame, 255, 128), 0);
  for (int i = 0; i < 300; ++i) {
    // Targets run from 0 to 19, inside the 24 music frames, then jump back to the start.
    mp3_clip_seek_frames(clip.get(), i % 20, 0);
    EXPECT_LE(mp3_clip_pos_frames(clip.get()), mp3_clip_length_frames(clip.get()));
    rest(1);
  }
  EXPECT_EQ(mp3_clip_is_playing(clip.get()), 1) << "a looping clip plays on";
  mp3_clip_stop(clip.get());
  EXPECT_EQ(mp3_clip_is_playing(clip.get()), 0);
  EXPECT_EQ(clip->playback.auto_poll, 0);
  // Destroying right after stopping: no tick may touch the clip afterwards.
  clip.reset();
}

TEST_F(Mp3Playback, DestroyingAPlayingClipWithAutomaticPollingIsSafe) {
  for (int i = 0; i < 20; ++i) {
    ClipPtr clip = clip_of(bytes_);
    ASSERT_NE(clip, nullptr);
    mp3_clip_set_auto_poll(clip.get(), 1);
    ASSERT_EQ(mp3_clip_play(clip.get(), kBufferFrames * clip->decoded_bytes_per_frame, 255, 128), 0);
    // Rests of 0 to 3 ms against a polling interval of 1 vary how far the timer has got when the
    // clip, still playing, is destroyed at the end of the scope.
    rest(i % 4);
  }
}

}  // namespace

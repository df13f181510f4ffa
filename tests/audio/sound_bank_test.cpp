// The sound bank stores, logs and plays samples only when sound is on; off,
// it installs no driver and keeps nothing.
#include "audio/sound_bank.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "diag/codes.h"
#include "diag/debug_log.h"
#include "platform/background_thread.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kUnnamedSlot = 5;
constexpr int kMaxVoices = 256;

SAMPLE* short_sample() {
  SAMPLE* sample = create_sample(16, 0, 22050, 2205);
  if (sample) {
    auto* data = static_cast<unsigned short*>(sample->data);
    for (unsigned long i = 0; i < sample->len; ++i) data[i] = 0x8000;
  }
  return sample;
}

// True when some voice of the sound driver is playing `sample`.
bool is_playing(const SAMPLE* sample) {
  for (int voice = 0; voice < kMaxVoices; ++voice) {
    if (voice_check(voice) == sample) return true;
  }
  return false;
}

// A fresh folder with the program-wide log switched on, and a HOME whose ALSA
// setting sends the default device to a file, so that installing sound never
// needs a real card. The driver is removed afterwards: each test starts with
// no sound system, whatever ran before it.
class SoundBankTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir.path() + "/.asoundrc") << "pcm.!default { type file; slave.pcm \"null\"; file \""
                                             << dir.path() << "/capture.raw\"; format \"raw\" }\n";
    const char* home = std::getenv("HOME");
    if (home) saved_home_ = home;
    setenv("HOME", dir.path().c_str(), 1);
    debug_log.set_enabled(1);
    // As the game does around install_sound: the driver's function is the
    // sound's, which the background thread comes round to feed unasked.
    background_thread_sound_starting(true);
  }
  void TearDown() override {
    background_thread_sound_starting(false);
    debug_log.set_enabled(0);
    remove_sound();
    if (saved_home_.empty()) {
      unsetenv("HOME");
    } else {
      setenv("HOME", saved_home_.c_str(), 1);
    }
  }
  std::string log() const { return dir.read("Data/Debug.txt"); }

  TempWorkDir dir;
  std::string saved_home_;
};

TEST_F(SoundBankTest, SwitchedOffInstallsNoDriverKeepsNothingAndPlaysNothing) {
  SoundBank bank;
  bank.set_enabled(0);
  EXPECT_EQ(bank.enabled(), 0);
  EXPECT_EQ(digi_driver->id, DIGI_NONE);

  SAMPLE* theme = short_sample();
  ASSERT_NE(theme, nullptr);
  bank.store(SND_MAIN_THEME, theme);
  bank.store(kUnnamedSlot, nullptr);
  EXPECT_EQ(bank.sample(SND_MAIN_THEME), nullptr);
  bank.play(SND_MAIN_THEME);
  EXPECT_FALSE(is_playing(theme));
  EXPECT_EQ(log().find("INIT:SOUND:"), std::string::npos) << log();
  destroy_sample(theme);  // the caller kept it
}

TEST_F(SoundBankTest, StoringTheThemeWritesOneLineAndPlayLoopsIt) {
  SoundBank bank;
  bank.set_enabled(1);
  ASSERT_NE(digi_driver->id, DIGI_NONE) << "the ALSA-to-file device should give a digital driver";
  SAMPLE* theme = short_sample();
  ASSERT_NE(theme, nullptr);

  bank.store(SND_MAIN_THEME, theme);
  EXPECT_EQ(log(), "INIT:SOUND:Sample loaded OK: SND_MAIN_THEME\n");
  EXPECT_EQ(bank.sample(SND_MAIN_THEME), theme);

  bank.play(SND_MAIN_THEME);
  int voice = 0;
  while (voice < kMaxVoices && voice_check(voice) != theme) ++voice;
  ASSERT_LT(voice, kMaxVoices) << "the theme is on no voice";
  EXPECT_EQ(voice_get_volume(voice), SoundBank::kVolume);
  EXPECT_EQ(voice_get_pan(voice), SoundBank::kPan);
  EXPECT_EQ(voice_get_frequency(voice), theme->freq);
  EXPECT_TRUE(voice_get_position(voice) >= 0);
}

// A sample played once leaves its voice when it ends; the theme must start
// again from the beginning, round after round.
TEST_F(SoundBankTest, PlayedThemeStartsAgainAfterItsEnd) {
  SoundBank bank;
  bank.set_enabled(1);
  ASSERT_NE(digi_driver->id, DIGI_NONE);
  SAMPLE* theme = short_sample();  // a tenth of a second
  ASSERT_NE(theme, nullptr);
  bank.store(SND_MAIN_THEME, theme);
  bank.play(SND_MAIN_THEME);
  int voice = 0;
  while (voice < kMaxVoices && voice_check(voice) != theme) ++voice;
  ASSERT_LT(voice, kMaxVoices) << "the theme is on no voice";

  const int wanted_rounds = 3;
  int rounds = 0;
  int last = voice_get_position(voice);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (rounds < wanted_rounds && std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(voice_check(voice), theme) << "the theme ended after " << rounds << " rounds";
    int position = voice_get_position(voice);
    ASSERT_GE(position, 0) << "the theme ended after " << rounds << " rounds";
    if (position < last) ++rounds;
    last = position;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(rounds, wanted_rounds);
}

// The voice the bank plays `sample` on, or kMaxVoices when none.
int voice_of(const SAMPLE* sample) {
  int voice = 0;
  while (voice < kMaxVoices && voice_check(voice) != sample) ++voice;
  return voice;
}

// True when the voice's position moves within a few passes of the mixer.
bool moves(int voice) {
  const int before = voice_get_position(voice);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < deadline) {
    if (voice_get_position(voice) != before) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST_F(SoundBankTest, SilencingStopsTheVoiceAndRestoringStartsItAgain) {
  SoundBank bank;
  bank.set_enabled(1);
  ASSERT_NE(digi_driver->id, DIGI_NONE);
  SAMPLE* theme = short_sample();
  ASSERT_NE(theme, nullptr);
  bank.store(SND_MAIN_THEME, theme);
  bank.play(SND_MAIN_THEME);
  const int voice = voice_of(theme);
  ASSERT_LT(voice, kMaxVoices) << "the theme is on no voice";
  EXPECT_TRUE(moves(voice));

  bank.set_silenced(true);
  EXPECT_TRUE(bank.silenced());
  EXPECT_FALSE(moves(voice));
  EXPECT_EQ(voice_check(voice), theme) << "a silenced tune keeps its voice";

  bank.set_silenced(false);
  EXPECT_FALSE(bank.silenced());
  EXPECT_TRUE(moves(voice));
}

TEST_F(SoundBankTest, ATunePlayedWhileSilencedWaitsOnItsVoice) {
  SoundBank bank;
  bank.set_enabled(1);
  ASSERT_NE(digi_driver->id, DIGI_NONE);
  SAMPLE* theme = short_sample();
  ASSERT_NE(theme, nullptr);
  bank.store(SND_MAIN_THEME, theme);
  bank.set_silenced(true);
  bank.play(SND_MAIN_THEME);
  const int voice = voice_of(theme);
  ASSERT_LT(voice, kMaxVoices) << "the theme is on no voice";
  EXPECT_FALSE(moves(voice));
  bank.set_silenced(false);
  EXPECT_TRUE(moves(voice));
}

TEST_F(SoundBankTest, AnEmptySampleIsReportedAndLeavesTheSlotSilent) {
  SoundBank bank;
  bank.set_enabled(1);
  bank.store(SND_MAIN_THEME, nullptr);
  EXPECT_EQ(log(), "INIT:SOUND:Could not load: SND_MAIN_THEME\n");
  EXPECT_EQ(bank.sample(SND_MAIN_THEME), nullptr);
  bank.play(SND_MAIN_THEME);
  for (int voice = 0; voice < kMaxVoices; ++voice) EXPECT_EQ(voice_check(voice), nullptr) << voice;
}

TEST_F(SoundBankTest, AnEmptySampleOverAStoredOneEmptiesTheSlot) {
  SoundBank bank;
  bank.set_enabled(1);
  bank.store(SND_MAIN_THEME, short_sample());
  bank.store(SND_MAIN_THEME, nullptr);  // the earlier sample is destroyed, not leaked
  EXPECT_EQ(bank.sample(SND_MAIN_THEME), nullptr);
  EXPECT_EQ(log(),
            "INIT:SOUND:Sample loaded OK: SND_MAIN_THEME\n"
            "INIT:SOUND:Could not load: SND_MAIN_THEME\n");
}

TEST_F(SoundBankTest, ASlotWithoutACodeNameIsLoggedWithTheBlankName) {
  SoundBank bank;
  bank.set_enabled(1);
  bank.store(kUnnamedSlot, short_sample());
  EXPECT_EQ(log(), "INIT:SOUND:Sample loaded OK:  \n");
}

// The second sample takes the slot; the first is destroyed (a leak here
// shows under the sanitizer build), and storing the same sample again keeps it.
TEST_F(SoundBankTest, ASecondStoreReplacesTheEarlierSample) {
  SoundBank bank;
  bank.set_enabled(1);
  SAMPLE* first = short_sample();
  SAMPLE* second = short_sample();
  bank.store(SND_MAIN_THEME, first);
  bank.store(SND_MAIN_THEME, second);
  EXPECT_EQ(bank.sample(SND_MAIN_THEME), second);
  bank.store(SND_MAIN_THEME, second);
  EXPECT_EQ(bank.sample(SND_MAIN_THEME), second);
  bank.play(SND_MAIN_THEME);
  EXPECT_TRUE(is_playing(second));
}

}  // namespace

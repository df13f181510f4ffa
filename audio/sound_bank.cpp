#include "audio/sound_bank.h"

#include <allegro.h>

#include "diag/debug_log.h"

namespace {

constexpr int kNoVoice = -1;

}  // namespace

SoundBank::SoundBank() {
  for (int& voice : voices_) voice = kNoVoice;
}

// A voice still playing a sample is freed by destroy_sample.
SoundBank::~SoundBank() {
  for (SAMPLE*& stored : slots_) {
    if (stored) destroy_sample(stored);
    stored = nullptr;
  }
}

void SoundBank::set_enabled(int flag) {
  enabled_ = flag;
  // Without a sound card the library still succeeds and plays to no device;
  // the game never depends on hearing its tune.
  if (enabled_) install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr);
}

void SoundBank::store(int slot, SAMPLE* sample) {
  if (!enabled_) return;
  if (slots_[slot] && slots_[slot] != sample) {
    destroy_sample(slots_[slot]);  // frees its voice too
    voices_[slot] = kNoVoice;
  }
  slots_[slot] = sample;
  debug_log.write_line(sample ? "INIT:SOUND:Sample loaded OK:" : "INIT:SOUND:Could not load:", slot);
}

void SoundBank::play(int slot) {
  if (!enabled_ || !slots_[slot]) return;
  // play_sample would let the voice go; the bank keeps it, so that silencing
  // can stop it where it is rather than feed the card silence.
  if (voices_[slot] == kNoVoice) voices_[slot] = allocate_voice(slots_[slot]);
  const int voice = voices_[slot];
  if (voice == kNoVoice) return;
  voice_set_volume(voice, kVolume);
  voice_set_pan(voice, kPan);
  voice_set_frequency(voice, slots_[slot]->freq * kFrequency / 1000);
  voice_set_playmode(voice, PLAYMODE_LOOP);
  if (!silenced_) voice_start(voice);
}

void SoundBank::set_silenced(bool silenced) {
  silenced_ = silenced;
  for (int voice : voices_) {
    if (voice == kNoVoice) continue;
    if (silenced)
      voice_stop(voice);
    else
      voice_start(voice);
  }
}

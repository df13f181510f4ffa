#include "audio/sound_bank.h"

#include <allegro.h>

#include "diag/debug_log.h"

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
  if (slots_[slot] && slots_[slot] != sample) destroy_sample(slots_[slot]);
  slots_[slot] = sample;
  debug_log.write_line(sample ? "INIT:SOUND:Sample loaded OK:" : "INIT:SOUND:Could not load:", slot);
}

void SoundBank::play(int slot) {
  if (!enabled_ || !slots_[slot]) return;
  play_sample(slots_[slot], kVolume, kPan, kFrequency, 1);
}

// The sound bank: installs the sound driver unless -nosound, keeps decoded
// samples in numbered slots and plays them looping.
#pragma once

struct SAMPLE;

class SoundBank {
 public:
  static constexpr int kSlotCount = 100;
  static constexpr int kVolume = 255;
  static constexpr int kPan = 128;
  static constexpr int kFrequency = 1000;  // the sample's own speed

  SoundBank() = default;
  // Destroys every stored sample.
  ~SoundBank();

  // Non-zero installs the sound system (any digital driver, no MIDI);
  // zero switches the bank off for good: nothing is stored or played.
  void set_enabled(int flag);
  int enabled() const { return enabled_; }

  // Takes ownership of `sample` (which may be null) and logs the outcome.
  // A sample already in the slot is destroyed first. Switched off, the bank
  // keeps nothing and the caller keeps the sample.
  void store(int slot, SAMPLE* sample);
  // Starts the slot's sample looping at full volume, centred, at its own
  // speed; does nothing when off or when the slot is empty.
  void play(int slot);

  SAMPLE* sample(int slot) const { return slots_[slot]; }

 private:
  int enabled_ = 1;
  SAMPLE* slots_[kSlotCount] = {};
};

extern SoundBank sound_bank;

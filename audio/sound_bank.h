// The sound bank: installs the sound driver unless -nosound, keeps decoded
// samples in numbered slots and plays them looping; the player may silence
// them and have them back.
#pragma once

struct SAMPLE;

class SoundBank {
 public:
  static constexpr int kSlotCount = 100;
  static constexpr int kVolume = 255;
  static constexpr int kPan = 128;
  static constexpr int kFrequency = 1000;  // the sample's own speed

  SoundBank();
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
  // speed, on a voice the bank keeps; silenced, the voice is made ready but
  // not started. Does nothing when off or when the slot is empty.
  void play(int slot);
  // True silences every sample the bank plays: their voices stop where they
  // are, and a stopped voice costs the mixer nothing. False starts them again
  // from there. The choice holds for samples played later too.
  void set_silenced(bool silenced);
  bool silenced() const { return silenced_; }

  SAMPLE* sample(int slot) const { return slots_[slot]; }

 private:
  int enabled_ = 1;
  bool silenced_ = false;
  SAMPLE* slots_[kSlotCount] = {};
  int voices_[kSlotCount];  // the voice each slot plays on, or -1
};

extern SoundBank sound_bank;

#!/usr/bin/python3
"""Composes and synthesises Bramwick's theme tune: a looping 20-bar A-minor groove.

Usage: /usr/bin/python3 tools/asset_makers/make_theme.py [--wav OUT.wav] [--mp3 OUT.mp3]
  --wav writes the 16-bit 44.1 kHz stereo PCM; --mp3 also encodes it with
  `lame -b 128` (CBR 128 kbit/s). With no option the MP3 goes to assets/theme.mp3.

Standard library only; the noise of the drums comes from a fixed seed, so the
same script always writes the same PCM.

How it loops: the game decodes the whole MP3 and repeats it. A decoder that
keeps the encoder's delay (lame's 576 samples plus the decoder's 529) puts that
much silence in front of the music and pads the end to a whole frame. The loop
is therefore planned as exactly LOOP_FRAMES MPEG frames; the PCM handed to lame
is that length minus the delay and minus one frame of room for lame's own end
padding, so the decoded tune is exactly one loop long and the bar grid keeps its
pace across the join. Every note and echo dies away
before the last sixteenth, and a short fade at both ends leaves silence at the
join, so nothing clicks there. The last bar is the dominant (E) that leads back
into the A-minor first bar.
"""

import array
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import wave

RATE = 44100
FRAME = 1152  # samples per MPEG-1 Layer III frame
LOOP_FRAMES = 1531  # 1,763,712 samples, just under 40 seconds
LOOP = FRAME * LOOP_FRAMES
CODEC_DELAY = 576 + 529  # encoder delay plus decoder delay, kept by a non-gapless decoder
PCM_LENGTH = LOOP - CODEC_DELAY - FRAME  # lame pads the end to a whole frame; leave it that room
BARS = 20
SIXTEENTHS = BARS * 16
STEP = LOOP / SIXTEENTHS  # samples per sixteenth note: about 120 beats a minute
TAIL_STEPS = 1  # the last sixteenth stays silent apart from dying tails

# ---- The score --------------------------------------------------------------

CHORDS = ["Am", "F", "C", "G",
          "Am", "F", "C", "G", "Am", "F", "G", "E",
          "Dm", "Am", "Dm", "E", "F", "G", "Am", "E"]

CHORD_NOTES = {  # root in the bass octave, then the chord tones for the arpeggio
    "Am": (45, [57, 60, 64, 69]),
    "F": (41, [53, 57, 60, 65]),
    "C": (48, [55, 60, 64, 67]),
    "G": (43, [55, 59, 62, 67]),
    "E": (40, [56, 59, 64, 68]),
    "Dm": (38, [57, 62, 65, 69]),
}

# The lead, one string per bar: NOTE/SIXTEENTHS, "-" is a rest. Bars 1-4 are
# the groove alone.
MELODY = [
    "-/16", "-/16", "-/16", "-/8 E5/2 G5/2 A5/2 B5/2",
    "C6/4 A5/2 G5/2 E5/4 C5/4",
    "D5/2 C5/2 A4/4 C5/2 D5/2 F5/4",
    "E5/4 G5/2 E5/2 C5/4 G4/4",
    "B4/2 D5/2 G5/6 -/2 F5/2 E5/2",
    "E5/4 A5/2 G5/2 E5/4 A5/4",
    "C6/4 B5/2 A5/2 F5/4 A5/4",
    "G5/4 F5/2 E5/2 D5/4 B4/4",
    "G#4/4 B4/2 D5/2 E5/8",
    "F5/6 E5/2 D5/4 A4/4",
    "C5/6 B4/2 A4/4 E5/4",
    "F5/4 A5/4 G5/2 F5/2 E5/2 D5/2",
    "E5/8 G#5/4 B5/4",
    "C6/6 A5/2 F5/4 C5/4",
    "D5/4 G5/4 B5/4 D6/4",
    "C6/6 B5/2 A5/8",
    "G#5/4 B5/2 E5/2 -/8",
]

BASS_PATTERN = [0, 0, 12, 0, 7, 0, 12, 7]  # semitones above the root, in eighths
KICKS = [0, 8, 10]
SNARES = [4, 12]
FILL_SNARES = [8, 10, 12, 13, 14]  # the drum fill of the last bar

NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def midi_of(name):
    """'G#4' -> 68 (A4 = 69)."""
    semitone = NOTE_NAMES[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        semitone, rest = semitone + 1, rest[1:]
    return 12 * (int(rest) + 1) + semitone


def frequency(midi):
    return 440.0 * 2 ** ((midi - 69) / 12.0)


def parse_melody():
    """List of (start sixteenth, length in sixteenths, midi note)."""
    notes = []
    for bar, text in enumerate(MELODY):
        position = bar * 16
        for token in text.split():
            name, length = token.split("/")
            if name != "-":
                notes.append((position, int(length), midi_of(name)))
            position += int(length)
        assert position == (bar + 1) * 16, "bar %d has %d sixteenths" % (bar + 1, position - bar * 16)
    return notes


# ---- Mixing -----------------------------------------------------------------

class Mix:
    """Two float channels of one loop's length."""

    def __init__(self, length):
        self.left = array.array("d", bytes(8 * length))
        self.right = array.array("d", bytes(8 * length))
        self.length = length

    def add(self, start, samples, gain, pan):
        """Adds a mono voice at 'start'; pan 0 is left, 1 is right (equal-power)."""
        gl = gain * math.cos(pan * math.pi / 2)
        gr = gain * math.sin(pan * math.pi / 2)
        end = min(self.length, start + len(samples))
        left, right = self.left, self.right
        for i in range(start, end):
            s = samples[i - start]
            left[i] += gl * s
            right[i] += gr * s


def sample_at(step):
    return int(round(step * STEP))


def envelope(i, length, attack, release):
    """Linear attack, exponential-ish body, linear release ending at 'length'."""
    if i < attack:
        return i / attack
    if i > length - release:
        return max(0.0, (length - i) / release)
    return 1.0


# ---- Voices -----------------------------------------------------------------

def lead_note(midi, length):
    f = frequency(midi)
    out = []
    attack, release = 220, 1800
    for i in range(length):
        t = i / RATE
        vib = 0.0 if t < 0.15 else 0.004 * math.sin(2 * math.pi * 5.5 * t)
        phase = 2 * math.pi * f * t * (1 + vib)
        tone = math.sin(phase) + 0.35 * math.sin(2 * phase) + 0.18 * math.sin(3 * phase)
        decay = 0.65 + 0.35 * math.exp(-t * 6)
        out.append(tone * decay * envelope(i, length, attack, release))
    return out


def bass_note(midi, length):
    f = frequency(midi)
    out = []
    for i in range(length):
        t = i / RATE
        phase = 2 * math.pi * f * t
        tone = math.sin(phase) + 0.5 * math.sin(2 * phase) + 0.2 * math.sin(3 * phase)
        out.append(tone * (0.55 + 0.45 * math.exp(-t * 9)) * envelope(i, length, 90, 600))
    return out


def arp_note(midi, length):
    f = frequency(midi)
    out = []
    for i in range(length):
        t = i / RATE
        x = (f * t) % 1.0
        triangle = 4 * x - 1 if x < 0.5 else 3 - 4 * x
        out.append(triangle * math.exp(-t * 18) * envelope(i, length, 60, 400))
    return out


def kick():
    out, phase = [], 0.0
    for i in range(int(0.25 * RATE)):
        t = i / RATE
        phase += 2 * math.pi * (45 + 110 * math.exp(-t * 30)) / RATE
        out.append(math.sin(phase) * math.exp(-t * 11) * min(1.0, i / 40))
    return out


def snare(rng):
    out = []
    for i in range(int(0.18 * RATE)):
        t = i / RATE
        noise = rng.uniform(-1, 1) * math.exp(-t * 28)
        body = math.sin(2 * math.pi * 185 * t) * math.exp(-t * 40)
        out.append((0.8 * noise + 0.6 * body) * min(1.0, i / 30))
    return out


def hat(rng, length_s):
    out, previous = [], 0.0
    for i in range(int(length_s * RATE)):
        t = i / RATE
        noise = rng.uniform(-1, 1)
        out.append((noise - previous) * 0.5 * math.exp(-t * (60 if length_s < 0.1 else 20)))
        previous = noise
    return out


# ---- Arrangement ------------------------------------------------------------

def add_lead(mix):
    """Lead with a dotted-eighth echo bouncing to the other side."""
    echo = sample_at(3)
    for start, length, midi in parse_melody():
        samples = lead_note(midi, sample_at(start + length) - sample_at(start) - 200)
        at = sample_at(start)
        mix.add(at, samples, 0.22, 0.6)
        mix.add(at + echo, samples, 0.07, 0.15)
        mix.add(at + 2 * echo, samples, 0.025, 0.85)


def add_bass(mix):
    for bar, chord in enumerate(CHORDS):
        root = CHORD_NOTES[chord][0]
        for k, interval in enumerate(BASS_PATTERN):
            start = bar * 16 + 2 * k
            length = sample_at(start + 2) - sample_at(start) - 700
            if start + 2 > SIXTEENTHS - TAIL_STEPS:
                length = sample_at(SIXTEENTHS - TAIL_STEPS) - sample_at(start) - 700
            mix.add(sample_at(start), bass_note(root + interval, length), 0.28, 0.5)


def add_arpeggio(mix):
    order = [0, 1, 2, 3, 2, 1, 2, 3]
    for bar, chord in enumerate(CHORDS):
        tones = CHORD_NOTES[chord][1]
        gain = 0.10 if 4 <= bar < 12 else 0.14
        for k in range(16):
            start = bar * 16 + k
            if start >= SIXTEENTHS - TAIL_STEPS:
                break
            length = sample_at(start + 1) - sample_at(start) - 100
            mix.add(sample_at(start), arp_note(tones[order[k % 8]] + 12, length), gain, 0.25)


def add_drums(mix, rng):
    kick_s = kick()
    for bar in range(BARS):
        last = bar == BARS - 1
        for k in KICKS:
            if not (last and k == 10):
                mix.add(sample_at(bar * 16 + k), kick_s, 0.55, 0.5)
        for k in FILL_SNARES if last else SNARES:
            mix.add(sample_at(bar * 16 + k), snare(rng), 0.30 if k in SNARES else 0.22, 0.45)
        for k in range(0, 16, 2):
            if last and k >= 8:
                break
            mix.add(sample_at(bar * 16 + k), hat(rng, 0.2 if k == 14 else 0.06), 0.16, 0.7)


def master(mix, length):
    """Fades both ends so the join at the loop point is silent, and scales to 16 bits."""
    fade_in, fade_out = 64, 2200
    peak = max(max(abs(v) for v in mix.left[:length]), max(abs(v) for v in mix.right[:length]))
    scale = 0.85 * 32767 / peak
    frames = array.array("h")
    for i in range(length):
        g = scale * min(1.0, i / fade_in, (length - 1 - i) / fade_out)
        frames.append(int(round(mix.left[i] * g)))
        frames.append(int(round(mix.right[i] * g)))
    return frames


def render():
    """The loop's PCM as interleaved 16-bit stereo, shortened by the codec's delay and padding."""
    rng = random.Random(1975)
    mix = Mix(LOOP)
    add_drums(mix, rng)
    add_bass(mix)
    add_arpeggio(mix)
    add_lead(mix)
    return master(mix, PCM_LENGTH)


# ---- Output -----------------------------------------------------------------

def write_wav(path, frames):
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        if sys.byteorder == "big":
            frames.byteswap()
        w.writeframes(frames.tobytes())


def encode_mp3(wav_path, mp3_path):
    subprocess.run(["lame", "--quiet", "-b", "128", "--cbr", "-q", "2", wav_path, mp3_path], check=True)


def main():
    args = sys.argv[1:]
    options = dict(zip(args[::2], args[1::2]))
    if not options:
        here = os.path.dirname(os.path.abspath(__file__))
        options = {"--mp3": os.path.join(here, "..", "..", "assets", "theme.mp3")}
    frames = render()
    if "--wav" in options:
        write_wav(options["--wav"], frames)
    if "--mp3" in options:
        work = tempfile.mkdtemp()
        try:
            wav_path = os.path.join(work, "theme.wav")
            write_wav(wav_path, frames)
            encode_mp3(wav_path, options["--mp3"])
        finally:
            shutil.rmtree(work)


if __name__ == "__main__":
    main()

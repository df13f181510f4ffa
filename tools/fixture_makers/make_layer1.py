#!/usr/bin/env python3
"""Writes small MPEG-1 Layer I files for the audio tests (no common encoder
writes Layer I, and none writes it in free format).

Usage: tools/fixture_makers/make_layer1.py OUT_DIR

The music is made directly in the subband domain: a few of the 32 subbands
of each channel carry a slow sine each (the other channel a different set),
quantised with a bit allocation that changes from frame to frame. The same
subband content is then framed three ways:

  layer1_44k_stereo.mp1          384 kbit/s (bitrate index 12): at 44.1 kHz a
                                 frame is 104.49 slots of 4 bytes, so about
                                 every second frame carries a padding slot
  free_format_layer1_44k_stereo.mp1
                                 free format (bitrate index 0), every frame
                                 exactly 100 slots (400 bytes), never padded
  free_format_layer1_padded_44k_stereo.mp1
                                 free format, 100 slots plus a padding slot
                                 on every second frame, the first included
                                 (an average of 100.5 slots)

Frames carry no CRC; the bits a frame does not need are zero (ancillary
data). Standard library only, no randomness: the same script always writes
the same bytes. Check the result with `mpg123 --no-gapless -s FILE`.
"""

import math
import os
import sys

SAMPLE_RATE_INDEX = 0  # 44100 Hz
SAMPLE_RATE = 44100
FRAMES = 120  # about 1 s
SUBBANDS = 32
SAMPLES_PER_SUBBAND = 12  # a Layer I frame: 12 x 32 = 384 samples per channel
SLOT_BYTES = 4

# (subband, cycles per frame of its subband samples, scalefactor index) per channel.
TONES = [
    [(1, 0.9, 8), (3, 2.3, 12), (6, 0.4, 16), (10, 3.1, 20)],
    [(2, 1.7, 9), (4, 0.6, 14), (8, 2.9, 18), (13, 1.2, 22)],
]


class Bits:
    def __init__(self):
        self.value = 0
        self.count = 0

    def put(self, value, width):
        self.value = (self.value << width) | (value & ((1 << width) - 1))
        self.count += width

    def to_bytes(self, length):
        assert self.count <= length * 8, "frame content larger than the frame"
        padded = self.value << (length * 8 - self.count)
        return padded.to_bytes(length, "big")


def header(bitrate_index, padding):
    # sync, MPEG-1, Layer I, no CRC | bitrate, 44.1 kHz, padding | stereo mode
    return bytes([0xFF, 0xFF, (bitrate_index << 4) | (SAMPLE_RATE_INDEX << 2) | (padding << 1), 0x00])


def allocation(frame, tone_index):
    """Bits per sample (2..15; the allocation field holds this less one)."""
    return 4 + (frame + 3 * tone_index) % 9


def sample_code(value, bits):
    """A value in [-1, 1] as a Layer I sample code; the all-ones code is
    never written."""
    top = (1 << bits) - 2
    return max(0, min(top, int(round((value * 0.5 + 0.5) * top))))


def frame_audio(frame):
    """The audio part of one frame: allocations, scalefactors, samples."""
    bits = Bits()
    plan = []  # per channel: {subband: (bits, scalefactor, tone)}
    for channel in range(2):
        plan.append({sb: (allocation(frame, i), scf, cycles) for i, (sb, cycles, scf) in enumerate(TONES[channel])})
    for sb in range(SUBBANDS):
        for channel in range(2):
            entry = plan[channel].get(sb)
            bits.put(entry[0] - 1 if entry else 0, 4)
    for sb in range(SUBBANDS):
        for channel in range(2):
            entry = plan[channel].get(sb)
            if entry:
                bits.put(entry[1], 6)
    for s in range(SAMPLES_PER_SUBBAND):
        t = (frame * SAMPLES_PER_SUBBAND + s) / SAMPLES_PER_SUBBAND
        for sb in range(SUBBANDS):
            for channel in range(2):
                entry = plan[channel].get(sb)
                if entry:
                    envelope = 0.6 + 0.35 * math.sin(2 * math.pi * t / 40 + sb)
                    value = envelope * math.sin(2 * math.pi * entry[2] * t + channel)
                    bits.put(sample_code(value, entry[0]), entry[0])
    return bits


def frame_bytes(audio, bitrate_index, padding, length):
    body = Bits()
    body.value, body.count = audio.value, audio.count
    return header(bitrate_index, padding) + body.to_bytes(length - 4)


def cbr_file():
    """384 kbit/s with the padding slots a 44.1 kHz stream needs."""
    slots_per_frame = 12 * 384000 / SAMPLE_RATE
    out = bytearray()
    owed = 0.0
    for frame in range(FRAMES):
        owed += slots_per_frame - int(slots_per_frame)
        padding = 1 if owed >= 1 else 0
        owed -= padding
        length = (int(slots_per_frame) + padding) * SLOT_BYTES
        out += frame_bytes(frame_audio(frame), 12, padding, length)
    return bytes(out)


def free_format_file(padded):
    out = bytearray()
    for frame in range(FRAMES):
        padding = 1 if padded and frame % 2 == 0 else 0
        out += frame_bytes(frame_audio(frame), 0, padding, (100 + padding) * SLOT_BYTES)
    return bytes(out)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    files = {
        "layer1_44k_stereo.mp1": cbr_file(),
        "free_format_layer1_44k_stereo.mp1": free_format_file(False),
        "free_format_layer1_padded_44k_stereo.mp1": free_format_file(True),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

#!/bin/sh
# Makes the small MP3 and MP2 files the audio tests decode. The references
# the tests compare against are not stored: the tests run
# `mpg123 --no-gapless -s FILE` on these files themselves.
# Needs sox, lame and twolame. Usage: tools/make_mp3_fixtures.sh [out-dir]
set -eu
out=${1:-$(dirname "$0")/../tests/fixtures/mp3}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A sweep with tremolo over slowly swelling noise: enough movement that a
# VBR encoder changes its bitrate from frame to frame.
mixed() { # seconds rate channels file
  sox -n -r "$2" -c 1 -b 16 "$work/tone.wav" synth "$1" sine 220-880 tremolo 2 70 gain -8
  sox -n -r "$2" -c 1 -b 16 "$work/noise.wav" synth "$1" pinknoise tremolo 0.5 90 gain -14
  if [ "$3" = 2 ]; then # a different signal in each channel
    sox -M "$work/tone.wav" "$work/noise.wav" "$4"
  else
    sox -m "$work/tone.wav" "$work/noise.wav" "$4"
  fi
}

mixed 3 44100 2 "$work/s44.wav"
mixed 5 44100 2 "$work/s44_long.wav"
mixed 3 22050 1 "$work/m22.wav"
mixed 3 8000 1 "$work/m8.wav"
mixed 30 44100 2 "$work/tune.wav"

# Constant 128 kbit/s, 44.1 kHz stereo, with lame's Info frame at the start.
lame --quiet -b 128 --cbr "$work/s44.wav" "$out/cbr128_44k_stereo.mp3"
# Variable bitrate with a Xing header (frames, bytes, table of contents).
lame --quiet -V 2 --vbr-new "$work/s44_long.wav" "$out/vbr_xing_44k_stereo.mp3"
# MPEG-2 Layer III, 22.05 kHz mono.
lame --quiet -m m -b 32 --cbr "$work/m22.wav" "$out/mpeg2_l3_22k_mono.mp3"
# MPEG-2.5 Layer III, 8 kHz (mono).
lame --quiet -m m -b 16 --cbr "$work/m8.wav" "$out/mpeg25_l3_8k_mono.mp3"
# MPEG-1 Layer II, 44.1 kHz stereo.
twolame --quiet -b 192 "$work/s44.wav" "$out/mpeg1_l2_44k_stereo.mp2"
# Free format (no bitrate index), no tag frame.
lame --quiet -t --freeformat -b 200 "$work/s44.wav" "$out/free_format_44k_stereo.mp3" ||
  echo "lame made no free-format file" >&2
# A 30 s tune at 128 kbit/s for the block-fed stream and the benchmark.
lame --quiet -b 128 --cbr "$work/tune.wav" "$out/tune_30s_128k.mp3"
ls -l "$out"

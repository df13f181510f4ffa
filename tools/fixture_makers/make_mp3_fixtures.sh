#!/bin/sh
# Makes the small MP3 and MP2 files the audio tests decode. The references
# the tests compare against are not stored: the tests run
# `mpg123 --no-gapless -s FILE` on these files themselves.
# Needs sox, lame, twolame and python3. Usage: tools/fixture_makers/make_mp3_fixtures.sh [out-dir]
# The noise is not seeded: a rerun writes different (equally good) files.
set -eu
out=${1:-$(dirname "$0")/../../tests/fixtures/mp3}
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
mixed 1.5 44100 2 "$work/short.wav"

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

# One short tune with ID3 tags of chosen sizes, for the block-fed stream
# that loops over them: no tag, ID3v2 tags of 131, 2,010 and 5,131 bytes
# (10-byte header, lame's text frames and padding), and an ID3v1 tag at the
# end. The largest carries a "picture" made of the tune's own first frames,
# so that a reader which searched the tag for frames would find music there.
short() { # out-file [lame options]
  file=$1
  shift
  lame --quiet -b 128 --cbr "$@" "$work/short.wav" "$file"
}
short "$out/short_128k_no_tag.mp3"
id3v2() { # total-bytes name [lame options]
  target=$1 name=$2
  shift 2
  short "$work/probe.mp3" --id3v2-only "$@"
  base=$(($(stat -c %s "$work/probe.mp3") - $(stat -c %s "$out/short_128k_no_tag.mp3")))
  short "$out/$name" --id3v2-only "$@" --pad-id3v2-size $((target - base))
}
id3v2 131 short_128k_id3v2_131.mp3 --tt Bramwick
id3v2 2010 short_128k_id3v2_2010.mp3 --tt Bramwick --ta Tester --tc "a tag longer than four frames"
{ printf '\211PNG\r\n\032\n'; head -c 3000 "$out/short_128k_no_tag.mp3"; } >"$work/frames.png"
id3v2 5131 short_128k_id3v2_5131.mp3 --tt Bramwick --ti "$work/frames.png"
short "$out/short_128k_id3v1.mp3" --id3v1-only --tt Bramwick --ta Tester
# MPEG-1 Layer I (no common encoder writes it): standard and free format.
python3 "$(dirname "$0")/make_layer1.py" "$out"
ls -l "$out"

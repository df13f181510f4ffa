#!/bin/sh
# Assembles Bramwick's data file with Allegro's `dat` tool.
#
# Usage: tools/asset_makers/make_datafile.sh PASSWORD OUT_FILE ASSET_DIR [options]
#   PASSWORD   the data-file password (seven lower-case letters or digits)
#   OUT_FILE   the data file to write (replaced only when assembling succeeded)
#   ASSET_DIR  folder with art/*.tga, theme.mp3 and Vera.ttf (the repository's assets/)
# Options, each may be repeated; tests use them to build broken variants:
#   --omit NAME                 leave out the named picture (e.g. BramLeft003, Logo, Wall)
#   --replace-entry N FILE      store FILE's bytes as the DATA object at position N (0-6),
#                               e.g. "--replace-entry 6 some.txt" for a font entry that is no font
#   --replace-picture NAME FILE take FILE (a TGA) instead of assets/art/NAME.tga; for Wall it
#                               is grabbed as the bitmap of entry 4
#
# Layout, kept in the order added (-n0) because the game reads entries 4 to 6 by
# position: 0-3 BramRight001..BramRight004 (a small DATA object "PadN" stands in
# for one that is omitted, so the positions hold), 4 the wall as a 16-bit BITMAP,
# 5 the theme MP3, 6 the TrueType font, then the other named pictures. Every
# named picture is a DATA object holding the raw TGA bytes, because the game
# reads it with load_tga through the "file.dat#Name" path form. The file is
# uncompressed (-c0) and stripped of grabber information (-s1), which also drops
# the dates and source paths, so the same assets always give the same bytes.
set -eu

usage() {
  sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

[ $# -ge 3 ] || usage
password=$1
out_file=$2
asset_dir=$(cd "$3" && pwd)
shift 3

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
omitted=" "
mkdir "$stage/replaced" "$stage/pictures"

while [ $# -gt 0 ]; do
  case $1 in
    --omit)
      [ $# -ge 2 ] || usage
      omitted="$omitted$2 "
      shift 2 ;;
    --replace-entry)
      [ $# -ge 3 ] || usage
      case $2 in [0-6]) ;; *) echo "make_datafile: entry must be 0 to 6, got $2" >&2; exit 2 ;; esac
      cp "$3" "$stage/replaced/$2"
      shift 3 ;;
    --replace-picture)
      [ $# -ge 3 ] || usage
      cp "$3" "$stage/pictures/$2.tga"
      shift 3 ;;
    *) usage ;;
  esac
done

work_file="$stage/bram.dat"
dat_cmd() {
  (cd "$stage" && dat -007 "$password" -n0 -c0 "$@" >/dev/null)
}

is_omitted() {
  case $omitted in *" $1 "*) return 0 ;; *) return 1 ;; esac
}

picture_source() {
  if [ -f "$stage/pictures/$1.tga" ]; then echo "$stage/pictures/$1.tga"; else echo "$asset_dir/art/$1.tga"; fi
}

# Adds FILE as a DATA object called NAME (dat -k names it after the staged file).
add_data() {
  cp "$2" "$stage/$1"
  dat_cmd -k "$work_file" -a -t DATA "$1"
  rm "$stage/$1"
}

# Adds the entry at POSITION, unless a test replaced it with other bytes.
add_entry() {
  position=$1
  shift
  if [ -f "$stage/replaced/$position" ]; then
    add_data "Entry$position" "$stage/replaced/$position"
  else
    "$@"
  fi
}

add_picture() {
  if ! is_omitted "$1"; then
    add_data "$1" "$(picture_source "$1")"
  fi
}

add_first_picture() {
  if is_omitted "$1"; then
    printf 'pad\n' >"$stage/pad.bin"
    add_data "Pad$2" "$stage/pad.bin"
  else
    add_picture "$1"
  fi
}

add_wall() {
  is_omitted Wall && { add_data Pad4 "$asset_dir/art/Wall.tga"; return; }
  cp "$(picture_source Wall)" "$stage/Wall.tga"
  dat_cmd -k "$work_file" -a -t BMP -bpp 16 Wall.tga
  dat_cmd "$work_file" Wall.tga NAME=Wall
}

for n in 1 2 3 4; do
  add_entry $((n - 1)) add_first_picture "BramRight00$n" "$((n - 1))"
done
add_entry 4 add_wall
add_entry 5 add_data Theme "$asset_dir/theme.mp3"
add_entry 6 add_data Font "$asset_dir/Vera.ttf"

# The remaining pictures go in with one dat call, in the order listed.
trailing=
for name in BramRight005 BramLeft001 BramLeft002 BramLeft003 BramLeft004 BramLeft005 \
  BramUp001 BramUp002 BramUp003 BramUp004 BramUp005 \
  BramDown001 BramDown002 BramDown003 BramDown004 BramDown005 Butelka Drzefo Lavka Logo; do
  if ! is_omitted "$name"; then
    cp "$(picture_source "$name")" "$stage/$name"
    trailing="$trailing $name"
  fi
done
# shellcheck disable=SC2086 # the names hold no blanks
[ -z "$trailing" ] || dat_cmd -k "$work_file" -a -t DATA $trailing

dat_cmd -s1 "$work_file"
mkdir -p "$(dirname "$out_file")"
mv "$work_file" "$out_file"

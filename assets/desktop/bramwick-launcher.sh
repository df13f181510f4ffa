#!/bin/sh
# Starts Bramwick for the current player. The game reads and writes Data/
# in its working folder, so each player gets a folder of their own under
# $XDG_DATA_HOME (default ~/.local/share): its Data holds a link to the
# installed data file beside the player's own high-score table and log.
# Nothing is ever written into the installed tree.
set -e

here=$(dirname "$(readlink -f "$0")")
program="$here/../lib/bramwick/bramwick"
data_file="$here/../share/bramwick/bram.dat"

if [ -z "$HOME" ] && [ -z "$XDG_DATA_HOME" ]; then
  echo "bramwick: neither HOME nor XDG_DATA_HOME is set" >&2
  exit 1
fi
player_folder="${XDG_DATA_HOME:-$HOME/.local/share}/bramwick"

mkdir -p "$player_folder/Data"
ln -sfn "$(readlink -f "$data_file")" "$player_folder/Data/bram.dat"
cd "$player_folder"
exec "$program" "$@"

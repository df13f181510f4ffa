"""Runs the real game under a private Xvfb and drives it like a player.

Each GameProcess gets its own X server (by default 640x480x24, so the game's
full screen covers the root window pixel for pixel; on a larger screen the
game's picture is enlarged and centred, and screenshots give back the
picture), its own working folder with a Data folder, a fake `xmessage` first
in PATH that records the message box text, and a HOME whose ALSA setting can
send the sound to a file. Everything is waited for with a deadline, never
with a fixed sleep.

The modules, from the bottom up:
  build            where the game, its data file and the sources are
  waiting          deadlines (wait_until, Timeout, TIME_SCALE)
  x_server         the private Xvfb and its screenshots as the game's picture
  x_window         what a window manager and a dock do, through libX11
  game_process     GameProcess: the game's folder, log, keys and screens; how it ended
  screens          what each screen looks like, and the menu keys between them
  board            the board maps of the debug log and paths across them
  autopilot        steer_to_bottle: a game steered to its bottle
  play             passages of play: one bottle, the game over, the name entry
  files            data-file variants, the high-score table's bytes, long tunes
  datafile_objects data files read and written object by object
  measure          processor time, share of a core and peak memory

The tests in tests/e2e import it as `harness`; scripts elsewhere run as
modules from the top of the source tree (python3 -m bench.game.pace) and
import it as `tests.e2e.harness`.
"""

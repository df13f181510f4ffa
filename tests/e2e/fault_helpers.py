"""Helpers of the fault tests: high-score files as the game writes them, the
steps from the main menu to a game that takes one bottle, private mounts for
a run of the game, long tunes, and what a run that a signal ended leaves.
"""

import os
import shutil
import signal
import struct
import subprocess

from game_harness import PASSWORD, GAME, move_highlight_to, set_speed, steer_to_bottle


# -- the high-score file -----------------------------------------------------
def table_file_bytes(entries):
    """The ten (name, score) entries as Data/BramHS.dat holds them; a name
    given as text is stored as Latin-1 (as older saves hold it), one given as
    bytes as it is."""
    plain = b"".join((name if isinstance(name, bytes) else name.encode("latin-1"))[:15].ljust(16, b"\0")
                     + struct.pack("<i", score) for name, score in entries)
    key = PASSWORD.encode("ascii")
    return bytes(b ^ key[i % len(key)] for i, b in enumerate(plain))


def insert_entry(entries, place, name, score):
    """The table after the game put (name, score) at index `place`."""
    return (entries[:place] + [(name, score)] + entries[place:])[:10]


# -- driving the game ------------------------------------------------------
def wait_for_menu(run):
    run.wait_for_screen(lambda s: s.count((255, 0, 0), (240, 194, 566, 332)) > 50, what="the main menu")


def menu_key(run, name):
    """Presses one key in a menu and waits until the menu has redrawn: the
    menus empty the key buffer after an arrow key, so keys sent in a burst
    may be lost on a busy machine."""
    before = run.screenshot().raw
    run.key(name)
    run.wait_for_screen(lambda s: s.raw != before, what="the menu's answer to %s" % name)


def reach_game_over_box(run, speed=2):
    """From the main menu: a game at `speed` ended with ESC after one bottle,
    up to its game-over box. Returns where the game's log began."""
    wait_for_menu(run)
    set_speed(run, speed)
    move_highlight_to(run, 0)
    after = len(run.log())
    run.key("Return")
    run.wait_for_log("GAME:Installing Timer:", after=after)
    steer_to_bottle(run, timeout=90, after=after)
    run.key("Escape")
    run.wait_for_log("GAME_QUIT", after=after)
    return after


def play_one_bottle(run, speed=2):
    """From the main menu: a game at `speed` that ends (ESC, SPACE) after one
    bottle. Returns (score, place) from the log."""
    after = reach_game_over_box(run, speed)
    run.key("space")
    end = run.wait_for_log(" place\n", after=after)
    line = run.log()[:end].rsplit("\n", 2)[-2]
    words = line.split()
    return int(words[-5]), int(words[-2])


# -- private mounts --------------------------------------------------------
def private_mounts_command():
    """The unshare command that gives a run its own mount namespace (with a
    user namespace when not root), or None when the system allows neither."""
    candidates = [["unshare", "-m", "--propagation", "private"]]
    if os.geteuid() != 0:
        candidates = [["unshare", "-r", "-m", "--propagation", "private"]]
    for command in candidates:
        if shutil.which("unshare") and subprocess.run(
                command + ["sh", "-c", "mount -t tmpfs none /mnt"], stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL).returncode == 0:
            return command
    return None


def mount_launcher(run, setup, unshare):
    """Writes a launcher that runs `setup` (shell lines, in the run's folder)
    in a private mount namespace and then becomes the game; returns its path."""
    inner = os.path.join(run.folder, "bin", "mounted-game")
    with open(inner, "w") as out:
        out.write("#!/bin/sh\nset -e\ncd '%s'\n%s\nexec '%s' \"$@\"\n" % (run.folder, setup, GAME))
    outer = os.path.join(run.folder, "bin", "launch")
    with open(outer, "w") as out:
        out.write("#!/bin/sh\nexec %s '%s' \"$@\"\n" % (" ".join(unshare), inner))
    os.chmod(inner, 0o755)
    os.chmod(outer, 0o755)
    return outer


# -- long tunes --------------------------------------------------------------
# A silent MPEG-1 Layer III frame at 48 kHz, stereo, 32 kbit/s: 96 bytes that
# decode to 1152 sample frames (24 ms), 4,608 bytes of sample.
SILENT_FRAME_48K = bytes([0xFF, 0xFB, 0x14, 0x00]) + bytes(92)


def write_silent_tune(path, minutes):
    """An MP3 file of silent frames lasting `minutes`."""
    with open(path, "wb") as out:
        out.write(SILENT_FRAME_48K * int(minutes * 60 / 0.024))
    return path


def peak_memory_kib(pid):
    """The process's peak resident memory (VmHWM) in KiB."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise AssertionError("no VmHWM for process %d" % pid)


# -- a run ended by a signal -----------------------------------------------
RULE = "-" * 36
# The replays are the game's own files: Data/Replays/ may hold only replays.
DATA_FILES = {"bram.dat", "Debug.txt", "BramHS.dat", "LastGame.replay", "Replays"}


def signal_ending_problems(run, number, timeout=20):
    """What is wrong with how the game ended after the signal `number`: it
    must end within `timeout` seconds, by that very signal (so without a core
    dump), without the library's own handler, with its log (when it has one)
    closed by the finish banner and no temporary file left in Data."""
    try:
        code = run.process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return ["hung: still running %d s after %s" % (timeout, signal.Signals(number).name)]
    problems = []
    stderr = run.process.stderr.read().decode("latin-1")
    if code != -number:
        problems.append("ended with %s, not by %s" % (
            "signal %s" % signal.Signals(-code).name if code < 0 else "exit code %d" % code,
            signal.Signals(number).name))
    if "Shutting down Allegro" in stderr:
        problems.append("the library's own handler ran: %r" % stderr[-200:])
    lines = run.log().split("\n")
    if len(lines) > 1 and (lines[-4:-2] != [RULE, lines[-3]] or not lines[-3].startswith("Session finished: ")
                           or lines[-2:] != [RULE, ""]):
        problems.append("the log does not end with the finish banner: %r" % lines[-6:])
    left = set(os.listdir(run.data)) - DATA_FILES
    replays = os.path.join(run.data, "Replays")
    if os.path.isdir(replays):
        left |= {"Replays/" + name for name in os.listdir(replays) if not name.endswith(".replay")}
    if left:
        problems.append("left in Data: %s" % sorted(left))
    return problems

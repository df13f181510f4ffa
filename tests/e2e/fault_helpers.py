"""Helpers of the fault tests: high-score files as the game writes them, a
player that steers to the bottle from the debug log's board map, the steps
from the main menu to a game, and private mounts for a run of the game.
"""

import os
import shutil
import struct
import subprocess
from collections import deque

from game_harness import PASSWORD, GAME, wait_until

MAP_HEADER = "GAME:PLANSZA: Map screenshot\n"
COLUMNS, ROWS = 32, 24
MOVES = {"Up": (0, -1), "Down": (0, 1), "Left": (-1, 0), "Right": (1, 0)}
HEADING_NAMES = {"UP": "Up", "DOWN": "Down", "LEFT": "Left", "RIGHT": "Right"}


# -- the high-score file -----------------------------------------------------
def table_file_bytes(entries):
    """The ten (name, score) entries as Data/BramHS.dat holds them."""
    plain = b"".join(name.encode("latin-1")[:15].ljust(16, b"\0") + struct.pack("<i", score)
                     for name, score in entries)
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


def set_speed(run, speed):
    """From the main menu with "New Game" highlighted: sets the game speed
    (10 at start) and comes back with "New Game" highlighted."""
    key = "Up" if speed > 10 else "Down"
    for name in ["Down", "Down", "Return", "Return"] + [key] * abs(speed - 10) + ["Return", "Escape", "Up", "Up"]:
        menu_key(run, name)


def board_map(log):
    """The last board map of the log as 24 strings of 32 characters, or None."""
    start = log.rfind(MAP_HEADER)
    if start < 0:
        return None
    lines = log[start + len(MAP_HEADER):].split("\n")[:ROWS]
    if len(lines) < ROWS or any(len(line) != COLUMNS for line in lines):
        return None
    return lines


def find(grid, char):
    for y, line in enumerate(grid):
        x = line.find(char)
        if x >= 0:
            return x, y
    return None


def first_move_to_bottle(grid):
    """Key name of the first move of a shortest path from the head to the
    bottle over empty cells, or None when there is none."""
    head, bottle = find(grid, "+"), find(grid, "%")
    if head is None or bottle is None:
        return None
    seen = {head: None}
    queue = deque([head])
    while queue:
        cell = queue.popleft()
        if cell == bottle:
            while seen[cell][0] != head:
                cell = seen[cell][0]
            return seen[cell][1]
        for key, (dx, dy) in MOVES.items():
            nxt = (cell[0] + dx, cell[1] + dy)
            if nxt in seen or grid[nxt[1]][nxt[0]] not in ".%":
                continue
            seen[nxt] = (cell, key)
            queue.append(nxt)
    return None


def current_heading(log):
    position = log.rfind("GAME:PLANSZA: SnakeVector: ")
    if position < 0:
        return "Up"
    name = log[position:].split("\n")[0].split()[-1]
    return HEADING_NAMES.get(name, "Up")


def steer_to_bottle(run, after, timeout=90):
    """Plays the running game (debug log on) until the snake takes a bottle,
    reading the board map after every step; fails if the snake dies."""
    maps_seen = run.log().count(MAP_HEADER, after)

    def next_map():
        log = run.log()
        if "GAME:PLANSZA: Snake dies!" in log[after:]:
            raise AssertionError("the snake died on its way to the bottle")
        return log if log.count(MAP_HEADER, after) > maps_seen else None

    while True:
        log = wait_until(next_map, timeout, "the next board map")
        maps_seen = log.count(MAP_HEADER, after)
        if "GAME:PLANSZA: Snake takes bonus!" in log[after:]:
            return
        grid = board_map(log)
        move = first_move_to_bottle(grid) if grid else None
        if move is not None and move != current_heading(log):
            run.key(move)


def play_one_bottle(run, speed=2):
    """From the main menu: a game at `speed` that ends (ESC, SPACE) after one
    bottle. Returns (score, place) from the log."""
    wait_for_menu(run)
    set_speed(run, speed)
    after = len(run.log())
    run.key("Return")
    run.wait_for_log("GAME:Installing Timer:", after=after)
    steer_to_bottle(run, after)
    run.key("Escape")
    run.wait_for_log("GAME_QUIT", after=after)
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

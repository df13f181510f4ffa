"""The snake's pace in the real program, against the steps-per-second table.

For each speed: starts the game with -debug under a private Xvfb (sound on,
sent by ALSA's file plugin to /dev/null), sets the speed in the options menu,
starts a game and steers the snake clockwise round the field from the board
maps in its own debug log, keeping it alive while the log's frame lines are
timed as they arrive. The rate is the least-squares slope of frame number
over arrival time (the first-to-last rate is shown beside it). Exits with 1 when a speed is off the table by more than the tolerance
or its snake could not be kept alive.

    python3 -m bench.game.pace [--build build] [--speeds 1,10,20] [--seconds 10]
                               [--game-args "-scale 3"] [--screen 1920x1440]
"""

import argparse
import ctypes
import os
import subprocess
import sys
import time

from tests.e2e.harness.board import KEY_OF_HEADING, MAP_COLUMNS, MAP_ROWS, find_cell
from tests.e2e.harness.game_process import GameProcess
from tests.e2e.harness.waiting import Timeout, wait_until
from tests.e2e.harness.x_server import HEIGHT, WIDTH

DEFAULT_SPEEDS = (1, 10, 20)
START_SPEED = 10  # the speed a fresh program starts with
FRAME_LINE = "GAME:FRAME: Doing Frame "
VECTOR_LINE = "GAME:PLANSZA: SnakeVector: "
MAP_LINE = "GAME:PLANSZA: Map screenshot"
KEY_GAP = 0.1  # seconds after a menu key's redrawing before the next key
# How long a turn may take from the map that asks for it to the step that
# makes it (reading the log, starting xdotool, the key reaching the game).
TURN_LATENCY = 0.6


def steps_per_second(speed):
    return max(1, int(speed * 1.5))


class SnakeDied(Exception):
    pass


class KeyPresser:
    """Presses keys on the game's X server through the XTest extension, in well under a step.

    Starting xdotool for each key takes tens of milliseconds, more on a busy
    machine: at 30 steps a second that is a turn or two too late.
    """

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtest = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open the X display " + display)

    def key(self, name):
        code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))
        self.xtest.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtest.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XFlush(self.display)

    def close(self):
        self.x11.XCloseDisplay(self.display)


class Clockwise:
    """Turns the snake clockwise whenever its head comes within `margin` cells of the wall ahead."""

    def __init__(self, margin):
        inner_last_column, inner_last_row = MAP_COLUMNS - 2, MAP_ROWS - 2
        self.top, self.left = 1 + margin, 1 + margin
        self.bottom, self.right = inner_last_row - margin, inner_last_column - margin

    def turn(self, head, heading):
        x, y = head
        if heading == "UP" and y <= self.top:
            return "RIGHT"
        if heading == "RIGHT" and x >= self.right:
            return "DOWN"
        if heading == "DOWN" and y >= self.bottom:
            return "LEFT"
        if heading == "LEFT" and x <= self.left:
            return "UP"
        return None


class LogReader:
    """Reads the debug log's new lines as they are written, noting when each frame line arrived."""

    def __init__(self, path, offset):
        self.file = open(path, encoding="latin-1")
        self.file.seek(offset)
        self.partial = ""
        self.frames = []  # (frame number, arrival time)
        self.heading = "UP"
        self.maps = 0
        self.rows = None
        self.last_map = None
        self.died = False

    def close(self):
        self.file.close()

    def poll(self):
        """Takes in what the game wrote since the last poll; True when a new map is complete."""
        chunk = self.file.read()
        if not chunk:
            return False
        now = time.monotonic()
        self.partial += chunk
        *lines, self.partial = self.partial.split("\n")
        new_map = False
        for line in lines:
            if self.rows is not None:
                self.rows.append(line)
                if len(self.rows) == MAP_ROWS:
                    self.last_map, self.rows = self.rows, None
                    self.maps += 1
                    new_map = True
            elif line.startswith(FRAME_LINE):
                self.frames.append((int(line[len(FRAME_LINE):]), now))
            elif line.startswith(VECTOR_LINE):
                self.heading = line.rsplit(" ", 1)[-1]
            elif line == MAP_LINE:
                self.rows = []
            elif line == "GAME:PLANSZA: Snake dies!":
                self.died = True
        return new_map

    def span(self):
        return self.frames[-1][1] - self.frames[0][1] if len(self.frames) > 1 else 0.0


def picture(run):
    """The whole X screen's pixels, whatever its size and wherever the game draws on it."""
    return subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=run.env,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout


def wait_for_still_menu(run):
    """Waits until the screen shows something and stays the same between two looks."""
    last = [None]

    def still():
        now = picture(run)
        settled = now == last[0] and any(now)
        last[0] = now
        return settled
    wait_until(still, 30, "the main menu")


def set_speed_by_keys(run, keys_to, speed):
    """From the main menu with "New Game" highlighted: Options, edit the speed, back to "New Game".

    Every key here redraws part of the menu; the next key waits for that, and
    a little more, because an arrow key empties the key buffer after drawing.
    """
    change = "Up" if speed > START_SPEED else "Down"
    keys = (["Down", "Down", "Right", "Return"] + [change] * abs(speed - START_SPEED)
            + ["Return", "Escape", "Up", "Up"])
    for name in keys:
        before = picture(run)
        keys_to.key(name)
        wait_until(lambda: picture(run) != before, 20, "the menu's answer to " + name)
        time.sleep(KEY_GAP)


def steer_and_time(run, keys_to, offset, speed, seconds):
    """Keeps the snake going round until the frame lines span `seconds`; returns the frames."""
    margin = min(9, max(2, round(steps_per_second(speed) * TURN_LATENCY)))
    pilot = Clockwise(margin)
    reader = LogReader(os.path.join(run.data, "Debug.txt"), offset)
    keys_to.key("Return")  # New Game: the snake heads for the top wall at once
    pending, pending_maps = None, 0
    deadline = time.monotonic() + seconds + 30
    try:
        while reader.span() < seconds:
            if time.monotonic() > deadline:
                raise SnakeDied("no steps for too long (%d frames seen)" % len(reader.frames))
            if reader.poll():
                if pending == reader.heading or pending_maps >= 3:
                    pending = None
                if pending is not None:
                    pending_maps += 1
                else:
                    wanted = pilot.turn(find_cell(reader.last_map, "+"), reader.heading)
                    if wanted:
                        keys_to.key(KEY_OF_HEADING[wanted])
                        pending, pending_maps = wanted, 0
            if reader.died:
                raise SnakeDied("the snake died after %.1f s; last map:\n%s"
                                % (reader.span(), "\n".join(reader.last_map or [])))
            time.sleep(0.002)
        return reader.frames
    finally:
        reader.close()


def slope_rate(frames):
    """Steps per second: the least-squares slope of frame number over arrival time."""
    n = len(frames)
    mean_t = sum(t for _, t in frames) / n
    mean_f = sum(f for f, _ in frames) / n
    covariance = sum((t - mean_t) * (f - mean_f) for f, t in frames)
    variance = sum((t - mean_t) ** 2 for _, t in frames)
    return covariance / variance


def measure(options, speed):
    """One game at `speed`: (frames, seconds spanned, rate)."""
    with GameProcess(args=["-debug"] + options.game_args.split(), data_file=options.data_file,
                 screen_size=options.screen) as run:
        run.start(program=options.exe)
        run.wait_for_log("DATAFILE:All objects loaded OK!\n", timeout=60)
        wait_for_still_menu(run)
        offset = len(run.log().encode("latin-1"))
        keys_to = KeyPresser(run.server.display)
        try:
            set_speed_by_keys(run, keys_to, speed)
            frames = steer_and_time(run, keys_to, offset, speed, options.seconds)
        finally:
            keys_to.close()
        return frames, frames[-1][1] - frames[0][1], slope_rate(frames)


def nearest_speed(rate):
    return min(range(1, 21), key=lambda s: abs(steps_per_second(s) - rate))


def parse_screen(text):
    width, height = text.lower().split("x")
    return int(width), int(height)


def load_average():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def joined_game_args(argv):
    """`--game-args "-scale 3"` as `--game-args=-scale 3`: a value starting with a dash is no option here."""
    joined = []
    for word in argv:
        if joined and joined[-1] == "--game-args":
            joined[-1] += "=" + word
        else:
            joined.append(word)
    return joined


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="the build folder (default: build)")
    parser.add_argument("--exe", help="the game (default: BUILD/bramwick)")
    parser.add_argument("--data-file", help="the data file (default: BUILD/Data/bram.dat)")
    parser.add_argument("--speeds", default=",".join(map(str, DEFAULT_SPEEDS)))
    parser.add_argument("--seconds", type=float, default=10.0,
                        help="time the frame lines must span at each speed (default 10, at least 8)")
    parser.add_argument("--game-args", default="", help="more arguments for the game, e.g. \"-scale 3\"")
    parser.add_argument("--screen", type=parse_screen, default=(WIDTH, HEIGHT),
                        help="the Xvfb screen, WIDTHxHEIGHT (default 640x480)")
    parser.add_argument("--tolerance", type=float, default=0.01, help="allowed error (default 0.01)")
    parser.add_argument("--tries", type=int, default=3, help="games per speed before giving up")
    options = parser.parse_args(joined_game_args(sys.argv[1:]))
    options.exe = os.path.abspath(options.exe or os.path.join(options.build, "bramwick"))
    options.data_file = os.path.abspath(options.data_file or os.path.join(options.build, "Data", "bram.dat"))
    if options.seconds < 8:
        parser.error("--seconds must be at least 8")

    print("game %s %s, screen %dx%d, load average %s" % (options.exe, options.game_args, *options.screen,
                                                         load_average()))
    print("speed  table  measured  error     first-to-last  steps  seconds  tries")
    failed = 0
    for speed in [int(s) for s in options.speeds.split(",")]:
        table = steps_per_second(speed)
        result, notes = None, []
        for attempt in range(1, options.tries + 1):
            try:
                frames, span, rate = measure(options, speed)
            except (SnakeDied, Timeout) as problem:
                notes.append("try %d: %s" % (attempt, problem))
                continue
            if nearest_speed(rate) != speed:
                notes.append("try %d: %.3f steps/s is speed %d's pace: the menu keys went astray"
                             % (attempt, rate, nearest_speed(rate)))
                continue
            result = (frames, span, rate, attempt)
            break
        for note in notes:
            print("       " + note.replace("\n", "\n       "))
        if result is None:
            print("%5d  %5d  no measurement" % (speed, table))
            failed += 1
            continue
        frames, span, rate, attempt = result
        error = (rate - table) / table
        within = abs(error) <= options.tolerance
        failed += not within
        steps = frames[-1][0] - frames[0][0]
        print("%5d  %5d  %8.4f  %+.3f%%  %13.4f  %5d  %7.2f  %5d  %s" % (
            speed, table, rate, 100 * error, steps / span, steps, span, attempt, "ok" if within else "OFF"))
    print("load average %s" % load_average())
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

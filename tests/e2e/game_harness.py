"""Runs the real game under a private Xvfb and drives it like a player.

Each GameRun gets its own X server (640x480x24, so the game's full screen
covers the root window pixel for pixel), its own working folder with a Data
folder, a fake `xmessage` first in PATH that records the message box text,
and a HOME whose ALSA setting can send the sound to a file. Everything is
waited for with a deadline, never with a fixed sleep.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time

GAME = os.environ.get("BRAMWICK_EXE", "")
DATA_FILE = os.environ.get("BRAMWICK_DATA_FILE", "")
TOOLS = os.environ.get("BRAMWICK_TOOLS", os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
PASSWORD = os.environ.get("BRAMWICK_PASSWORD", "")
ASSETS = os.environ.get("BRAMWICK_ASSETS", os.path.join(os.path.dirname(__file__), "..", "..", "assets"))

WIDTH, HEIGHT = 640, 480

FAKE_XMESSAGE = """#!/bin/sh
# Stands in for the library's message box: records the text (the last
# argument, after xmessage's options) and returns at once.
for text; do :; done
printf '%s\\n' "$text" >> "{record}"
exit 0
"""

ASOUNDRC = """pcm.!default {{ type file; slave.pcm "null"; file "{capture}"; format "raw" }}
"""


class Timeout(AssertionError):
    pass


def wait_until(predicate, timeout, what):
    """Polls `predicate` until it returns something true; fails after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Timeout("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(0.05)


class XServer:
    """A private Xvfb, started on a free display number."""

    def __init__(self):
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % (WIDTH, HEIGHT),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.process.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


class Screen:
    """One screenshot of the root window as RGB triples."""

    def __init__(self, raw):
        self.raw = raw

    def pixel(self, x, y):
        offset = (y * WIDTH + x) * 3
        return tuple(self.raw[offset:offset + 3])

    def count(self, colour, box=(0, 0, WIDTH, HEIGHT), tolerance=12):
        """Pixels within `tolerance` of `colour` in the box (x0, y0, x1, y1), x1/y1 exclusive."""
        x0, y0, x1, y1 = box
        total = 0
        for y in range(y0, y1):
            for x in range(x0, x1):
                if near(self.pixel(x, y), colour, tolerance):
                    total += 1
        return total

    def bounds(self, colour, tolerance=12):
        """(left, top, right, bottom) of the pixels near `colour`, inclusive; None when none."""
        xs, ys = [], []
        for y in range(HEIGHT):
            row = self.raw[y * WIDTH * 3:(y + 1) * WIDTH * 3]
            for x in range(WIDTH):
                if near(tuple(row[x * 3:x * 3 + 3]), colour, tolerance):
                    xs.append(x)
                    ys.append(y)
        if not xs:
            return None
        return min(xs), min(ys), max(xs), max(ys)

    def save_png(self, path):
        subprocess.run(["convert", "-size", "%dx%d" % (WIDTH, HEIGHT), "-depth", "8", "rgb:-", path],
                       input=self.raw, check=True)


def near(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


class GameRun:
    """The game in a fresh working folder on a private X server."""

    def __init__(self, args=(), data_file=DATA_FILE, capture_sound=False, keep_folder=None):
        self.server = XServer()
        self.folder = keep_folder or tempfile.mkdtemp(prefix="bramwick-e2e-")
        self.data = os.path.join(self.folder, "Data")
        os.makedirs(self.data, exist_ok=True)
        if data_file:
            shutil.copyfile(data_file, os.path.join(self.data, "bram.dat"))
        self.message_record = os.path.join(self.folder, "xmessage.txt")
        self.capture = os.path.join(self.folder, "capture.raw") if capture_sound else None
        self.env = self._environment()
        self.args = list(args)
        self.process = None

    def _environment(self):
        bin_dir = os.path.join(self.folder, "bin")
        home = os.path.join(self.folder, "home")
        os.makedirs(bin_dir, exist_ok=True)
        os.makedirs(home, exist_ok=True)
        fake = os.path.join(bin_dir, "xmessage")
        with open(fake, "w") as out:
            out.write(FAKE_XMESSAGE.format(record=self.message_record))
        os.chmod(fake, 0o755)
        with open(os.path.join(home, ".asoundrc"), "w") as out:
            out.write(ASOUNDRC.format(capture=self.capture or "/dev/null"))
        env = dict(os.environ)
        env.update({"DISPLAY": self.server.display, "HOME": home,
                    "PATH": bin_dir + os.pathsep + env.get("PATH", "")})
        env.pop("XAUTHORITY", None)
        return env

    # -- the process -------------------------------------------------------
    def start(self, program=None, cwd=None):
        command = [program or GAME] + self.args
        self.process = subprocess.Popen(command, cwd=cwd or self.folder, env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        return self

    def wait_exit(self, timeout=30):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Timeout("the game did not exit within %d s" % timeout)

    def running(self):
        return self.process is not None and self.process.poll() is None

    def close(self):
        if self.running():
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()
        if self.process is not None and self.process.stderr:
            self.process.stderr.close()
        self.server.close()
        if not os.environ.get("BRAMWICK_KEEP_E2E"):
            shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # -- what the game leaves behind --------------------------------------
    def log(self):
        try:
            with open(os.path.join(self.data, "Debug.txt"), encoding="latin-1") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def log_lines(self):
        return self.log().split("\n")

    def wait_for_log(self, text, timeout=20, after=0):
        """Waits until the log holds `text` past offset `after`; returns the offset after it."""
        def found():
            position = self.log().find(text, after)
            return position + len(text) if position >= 0 else None
        return wait_until(lambda: found(), timeout, "log text %r" % text)

    def message_box_text(self):
        try:
            with open(self.message_record) as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def captured_sound(self):
        try:
            with open(self.capture, "rb") as f:
                return f.read()
        except (FileNotFoundError, TypeError):
            return b""

    # -- the player --------------------------------------------------------
    def key(self, *names, delay_ms=60):
        subprocess.run(["xdotool", "key", "--delay", str(delay_ms)] + list(names), env=self.env, check=True)

    def type_text(self, text):
        subprocess.run(["xdotool", "type", "--delay", "80", text], env=self.env, check=True)

    def screenshot(self):
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=self.env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout
        if len(raw) != WIDTH * HEIGHT * 3:
            raise AssertionError("screenshot of %d bytes" % len(raw))
        return Screen(raw)

    def wait_for_screen(self, predicate, timeout=20, what="a screen state"):
        """Takes screenshots until `predicate(screen)` holds; returns that screen."""
        def check():
            shot = self.screenshot()
            return shot if predicate(shot) else None
        return wait_until(check, timeout, what)


def build_datafile(out_path, *options):
    """Builds a variant of the game's data file with tools/make_datafile.sh."""
    subprocess.run([os.path.join(TOOLS, "make_datafile.sh"), PASSWORD, out_path, ASSETS] + list(options),
                   check=True, stdout=subprocess.DEVNULL)
    return out_path

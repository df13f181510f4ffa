"""The game as a process of its own: working folder, X server, log, keys and screenshots."""

import os
import platform
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from .build import DATA_FILE, require_game
from .waiting import TIME_SCALE, Timeout, wait_until
from .x_server import HEIGHT, WIDTH, Screen, XServer, fitted_picture, shrink
from .x_window import window_rgb


FAKE_XMESSAGE = """#!/bin/sh
# Stands in for the library's message box: records the text (the last
# argument, after xmessage's options) and returns at once.
for text; do :; done
printf '%s\\n' "$text" >> "{record}"
exit 0
"""

ASOUNDRC = """pcm.!default {{ type file; slave.pcm "null"; file "{capture}"; format "raw" }}
"""


class GameProcess:
    """The game in a fresh working folder on a private X server."""

    def __init__(self, args=(), data_file=DATA_FILE, capture_sound=False, keep_folder=None,
                 screen=(WIDTH, HEIGHT), picture=None, screen_size=None, shared_screen=False, depth=24):
        """`screen` (or `screen_size`) is the X screen's size; `picture` (factor, x, y,
        window) says where screenshots find the game's picture: enlarged by factor with its
        corner at (x, y) on the root window, or in the game's own window when `window` is
        true. Without it, the picture is where the full screen puts it: enlarged by the
        largest whole factor that fits, centred (on 640x480, the root window itself).
        `shared_screen` says other windows stand beside the picture, so what lies
        around it is not checked. Where the full screen shows the picture filtered
        (`fitted_picture`), `screenshot` refuses to compare pixels: such tests pass
        -scale 1 or look at `filtered_shot`. `depth` is the X screen's depth."""
        screen = tuple(screen_size or screen)
        self.filtered = None
        if picture is None and screen != (WIDTH, HEIGHT) and "-window" not in args:
            fit = fitted_picture(screen, args)
            if fit[0] == "whole":
                picture = (fit[1], fit[2], fit[3], False)
            else:
                self.filtered = fit[1:]
        self.depth = depth
        self.server = XServer(screen, depth)
        self.screen_size = screen
        self.picture = picture
        self.shared_screen = shared_screen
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
        self._log_read = ""  # the log as the last read found it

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
        command = [program or require_game()] + self.args
        self.process = subprocess.Popen(command, cwd=cwd or self.folder, env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        return self

    def wait_exit(self, timeout=30):
        try:
            return self.process.wait(timeout=timeout * TIME_SCALE)
        except subprocess.TimeoutExpired:
            raise Timeout("the game did not exit within %d s" % (timeout * TIME_SCALE))

    def running(self):
        return self.process is not None and self.process.poll() is None

    def close(self, keep_folder=False):
        if self.running():
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()
        if self.process is not None and self.process.stderr:
            self.process.stderr.close()
        self.server.close()
        if not (keep_folder or os.environ.get("BRAMWICK_KEEP_E2E")):
            shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, kind, error, trace):
        failed = error is not None and self.running()
        if failed:
            self.report_failure()
        self.close(keep_folder=failed)

    def report_failure(self):
        """What a test that failed while the game ran needs to be read later: where
        each of the game's threads stood, the end of its log, and the screen (kept
        as screen.png in the run's folder, which is then left in place)."""
        report = ["-- the game was still running; its folder is kept: %s" % self.folder]
        if shutil.which("gdb"):
            stacks = subprocess.run(["gdb", "-batch", "-p", str(self.process.pid), "-ex", "thread apply all bt"],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
            report += [line for line in stacks.stdout.splitlines() if line.startswith(("#", "Thread "))]
        report += ["-- the end of its log:"] + self.log_lines()[-15:]
        try:
            width, height = self.screen_size
            subprocess.run(["convert", "-size", "%dx%d" % (width, height), "-depth", "8", "rgb:-",
                            os.path.join(self.folder, "screen.png")], input=self.grab(), check=True)
        except (subprocess.CalledProcessError, AssertionError, OSError) as problem:
            report.append("-- no screenshot: %s" % problem)
        print("\n".join(report), file=sys.stderr)

    # -- what the game leaves behind --------------------------------------
    def log(self):
        """The debug log as it stands. The game only appends to it, so a read goes on
        from where the last one ended, unless the file is no longer the one read."""
        known = self._log_read
        try:
            with open(os.path.join(self.data, "Debug.txt"), "rb") as f:
                if not _continues(f, known):
                    f.seek(0)
                    known = ""
                text = known + f.read().decode("latin-1")
        except FileNotFoundError:
            text = ""
        self._log_read = text
        return text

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

    def grab(self, window="root", size=None):
        """The raw RGB pixels of a window (the root by default) of `size`."""
        width, height = size or self.screen_size
        if window == "root" and self.depth == 8:
            # The game's colours are in its own window's colour map, which the
            # root window's shot would not use.
            window = self.screen_window()
        raw = window_rgb(self.env["DISPLAY"], window if window == "root" else int(window, 0), (width, height))
        if raw is not None:
            return raw
        raw = subprocess.run(["import", "-window", window, "-depth", "8", "rgb:-"], env=self.env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout
        if len(raw) != width * height * 3:
            raise AssertionError("screenshot of %d bytes" % len(raw))
        return raw

    def game_window(self, size):
        """The id of the game's top-level window, once it is shown at `size`.

        The pointer is moved onto it: with no window manager, keys go to the
        window under the pointer.
        """
        if getattr(self, "window_id", None) is None:
            def find():
                found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Bramwick$"],
                                       env=self.env, stdout=subprocess.PIPE,
                                       stderr=subprocess.DEVNULL).stdout.split()
                for window in found:
                    shape = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=self.env,
                                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
                    if "WIDTH=%d\nHEIGHT=%d\n" % size in shape:
                        return window.decode()
                return None
            self.window_id = wait_until(find, 30, "the game's window at %dx%d" % size)
            subprocess.run(["xdotool", "mousemove", "--window", self.window_id, "1", "1"], env=self.env,
                           check=True)
        return self.window_id

    def settle(self, timeout=3.0):
        """Waits until the game's main thread has run on since now.

        A screen that shows a key's answer may come before the game has
        emptied its key buffer (the menus draw, then empty it): a key sent in
        that gap is lost. A thread asleep in the game's wait for input is past
        that point, and so is one that has used two more ticks of processor
        time, or has gone to sleep twice more. Gives up quietly after `timeout`
        seconds times TIME_SCALE (a game blocked on input is past it too).
        Returns whether the thread was seen to run on.
        """
        if not self.running():
            return False
        processes = _process_tree(self.process.pid)
        start = _main_thread_progress(processes)
        if start is None:
            return False
        deadline = time.monotonic() + timeout * TIME_SCALE
        while time.monotonic() < deadline:
            if any(_waiting_for_input(process) for process in processes):
                return True
            time.sleep(0.005)
            now = _main_thread_progress(processes)
            if now is None:
                return False
            if now[0] - start[0] >= 2 or now[1] - start[1] >= 2:
                return True
        return False

    def screen_window(self):
        """The id of the innermost window that covers the whole screen: the game's
        picture on the full screen, which holds its colour map ("root" while there is none)."""
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True).stdout
        whole = " %dx%d+0+0 " % self.screen_size
        found = [line.split()[0] for line in tree.splitlines()[1:] if whole in line and "root window" not in line]
        return found[-1] if found else "root"  # before the game's window is up

    def filtered_shot(self):
        """The filtered picture as the screen shows it: its raw RGB rows, after
        checking that the screen is black around it. Only for a filtered fit."""
        if self.filtered is None:
            raise AssertionError("the picture is not filtered here")
        width, height, left, top = self.filtered
        raw = self.grab()
        sw, sh = self.screen_size
        picture = bytearray()
        for y in range(sh):
            line = raw[y * sw * 3:(y + 1) * sw * 3]
            inside = top <= y < top + height
            around = line[:left * 3] + line[(left + width) * 3:] if inside else line
            if any(around):
                raise AssertionError("screen row %d is not black around the picture" % y)
            if inside:
                picture += line[left * 3:(left + width) * 3]
        return bytes(picture)

    def screenshot(self):
        """The game's 640x480 picture. On a larger screen the shot must be that picture
        exactly enlarged at its place, black around it; anything else fails the test."""
        if self.filtered is not None:
            raise AssertionError("the picture is filtered on this screen: it cannot be compared pixel for "
                                 "pixel (pass -scale 1, or use filtered_shot)")
        if self.picture is None:
            return Screen(self.grab())
        factor, left, top, window = self.picture
        if window:
            size = (WIDTH * factor, HEIGHT * factor)
            raw = self.grab(self.game_window(size), size)
        else:
            size = self.screen_size
            raw = self.grab()
        return Screen(shrink(raw, size, factor, left, top, black_around=not self.shared_screen))

    def wait_for_screen(self, predicate, timeout=20, what="a screen state"):
        """Takes screenshots until `predicate(screen)` holds; returns that screen."""
        def check():
            shot = self.screenshot()
            return shot if predicate(shot) else None
        return wait_until(check, timeout, what)


def _continues(f, known, checked=256):
    """Whether the open file `f` still begins with the Latin-1 text `known` (its
    last `checked` characters are compared), leaving `f` just past it if so."""
    size = os.fstat(f.fileno()).st_size
    if size < len(known):
        return False
    tail = known[-checked:].encode("latin-1")
    f.seek(len(known) - len(tail))
    return f.read(len(tail)) == tail


def _process_tree(pid):
    """`pid` and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(parent, []).append(int(entry))
    tree, todo = [], [pid]
    while todo:
        current = todo.pop()
        tree.append(current)
        todo.extend(children.get(current, ()))
    return tree


def _main_thread_progress(processes):
    """(processor ticks, voluntary context switches) of the main threads of
    `processes` (the game and a launcher that may stand before it), or None."""
    ticks = switches = 0
    found = False
    for process in processes:
        try:
            with open("/proc/%d/task/%d/stat" % (process, process)) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open("/proc/%d/task/%d/status" % (process, process)) as f:
                status = f.read()
        except OSError:
            continue
        found = True
        ticks += int(fields[11]) + int(fields[12])
        for line in status.splitlines():
            if line.startswith("voluntary_ctxt_switches:"):
                switches += int(line.split()[1])
    return (ticks, switches) if found else None


_POLL = 7  # the system calls' numbers on x86-64
_PPOLL = 271
_NO_TIMEOUT = 0xFFFFFFFFFFFFFFFF


def _waiting_for_input(process):
    """Whether the main thread of `process` sleeps in the game's wait for input:
    poll or ppoll on its one wake-up pipe with a time limit (ppoll's is a
    pointer, null for none). The X library's waits for a reply poll without
    one, so a thread inside a redraw is not taken for it."""
    try:
        with open("/proc/%d/task/%d/syscall" % (process, process)) as f:
            fields = f.read().split()
    except OSError:
        return False
    if len(fields) < 4 or not fields[0].isdigit() or platform.machine() != "x86_64":
        return False
    call, descriptors, limit = int(fields[0]), int(fields[2], 16), int(fields[3], 16)
    if call == _POLL:
        return descriptors == 1 and limit != _NO_TIMEOUT
    return call == _PPOLL and descriptors == 1 and limit != 0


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

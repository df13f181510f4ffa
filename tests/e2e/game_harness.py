"""Runs the real game under a private Xvfb and drives it like a player.

Each GameRun gets its own X server (by default 640x480x24, so the game's full
screen covers the root window pixel for pixel; on a larger screen the game's
picture is enlarged and centred, and screenshots give back the picture), its
own working folder with a Data
folder, a fake `xmessage` first in PATH that records the message box text,
and a HOME whose ALSA setting can send the sound to a file. Everything is
waited for with a deadline, never with a fixed sleep.
"""

import functools
import os
import platform
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from x_window import window_rgb

GAME = os.environ.get("BRAMWICK_EXE", "")
DATA_FILE = os.environ.get("BRAMWICK_DATA_FILE", "")
TOOLS = os.environ.get("BRAMWICK_TOOLS", os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
PASSWORD = os.environ.get("BRAMWICK_PASSWORD", "")
ASSETS = os.environ.get("BRAMWICK_ASSETS", os.path.join(os.path.dirname(__file__), "..", "..", "assets"))

WIDTH, HEIGHT = 640, 480  # the game's picture
# Every deadline is this many times what the caller asks for: a deadline only
# says when to give up, and on a busy machine the game may take that much
# longer. BRAMWICK_E2E_TIME_SCALE=1 gives the plain figures.
TIME_SCALE = float(os.environ.get("BRAMWICK_E2E_TIME_SCALE", "3"))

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
    """Polls `predicate` until it returns something true; fails after `timeout`
    seconds (times TIME_SCALE)."""
    deadline = time.monotonic() + timeout * TIME_SCALE
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Timeout("timed out after %.0f s waiting for %s" % (timeout * TIME_SCALE, what))
        time.sleep(0.05)


class XServer:
    """A private Xvfb of `size` (width, height) and `depth` bits, started on a free display number."""

    def __init__(self, size=(WIDTH, HEIGHT), depth=24):
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            # Without GLX (the game draws no OpenGL) the server starts in a third of the time.
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx%d" % (size + (depth,)),
             "-nolisten", "tcp", "-noreset", "-extension", "GLX"],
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

    def box_bytes(self, box):
        """The RGB bytes of the box (x0, y0, x1, y1), row after row."""
        x0, y0, x1, y1 = box
        if (x0, x1) == (0, WIDTH):
            return self.raw[y0 * WIDTH * 3:y1 * WIDTH * 3]
        return b"".join(self.raw[(y * WIDTH + x0) * 3:(y * WIDTH + x1) * 3] for y in range(y0, y1))

    def count(self, colour, box=(0, 0, WIDTH, HEIGHT), tolerance=12):
        """Pixels within `tolerance` of `colour` in the box (x0, y0, x1, y1), x1/y1 exclusive."""
        return _near_mask(self.box_bytes(box), colour, tolerance).count(1)

    def count_shade(self, colour, box=(0, 0, WIDTH, HEIGHT), tolerance=16, least=0.35):
        """Pixels that are `colour` blended onto black (anti-aliased edges), at least `least` of its strength."""
        top = max(colour)
        red, green, blue = colour
        pixels = self.box_bytes(box)
        # Only a pixel with a channel of at least `least` of the colour's
        # strongest can count; the rest (mostly black) is skipped at C speed.
        bright = _or_masks([pixels[c::3].translate(_at_least_table(top, least)) for c in range(3)])
        total = 0
        index = bright.find(1)
        while index >= 0:
            r, g, b = pixels[index * 3:index * 3 + 3]
            strength = max(r, g, b) / top
            if (strength >= least and abs(r - red * strength) <= tolerance
                    and abs(g - green * strength) <= tolerance and abs(b - blue * strength) <= tolerance):
                total += 1
            index = bright.find(1, index + 1)
        return total

    def bounds(self, colour, tolerance=12):
        """(left, top, right, bottom) of the pixels near `colour`, inclusive; None when none."""
        mask = _near_mask(self.raw, colour, tolerance)
        rows = [y for y in range(HEIGHT) if mask.find(1, y * WIDTH, (y + 1) * WIDTH) >= 0]
        if not rows:
            return None
        left = min(mask.find(1, y * WIDTH, (y + 1) * WIDTH) - y * WIDTH for y in rows)
        right = max(mask.rfind(1, y * WIDTH, (y + 1) * WIDTH) - y * WIDTH for y in rows)
        return left, rows[0], right, rows[-1]

    def save_png(self, path):
        subprocess.run(["convert", "-size", "%dx%d" % (WIDTH, HEIGHT), "-depth", "8", "rgb:-", path],
                       input=self.raw, check=True)


@functools.lru_cache(maxsize=None)
def _within_table(centre, tolerance):
    """The translation that marks the byte values within `tolerance` of `centre` with 1, the rest 0."""
    return bytes(1 if abs(v - centre) <= tolerance else 0 for v in range(256))


@functools.lru_cache(maxsize=None)
def _at_least_table(top, least):
    """The translation that marks the byte values of at least `least` of `top` with 1, the rest 0."""
    return bytes(1 if v / top >= least else 0 for v in range(256))


def _and_masks(masks):
    size = len(masks[0])
    result = int.from_bytes(masks[0], "little")
    for mask in masks[1:]:
        result &= int.from_bytes(mask, "little")
    return result.to_bytes(size, "little")


def _or_masks(masks):
    size = len(masks[0])
    result = 0
    for mask in masks:
        result |= int.from_bytes(mask, "little")
    return result.to_bytes(size, "little")


def _near_mask(pixels, colour, tolerance):
    """A byte per RGB pixel of `pixels`: 1 where each channel is within `tolerance` of `colour`'s."""
    return _and_masks([pixels[c::3].translate(_within_table(colour[c], tolerance)) for c in range(3)])


def shrink(raw, size, factor, left, top, black_around=True):
    """The 640x480 picture whose every pixel is a factor x factor block of `raw`
    (RGB rows of `size`) from (left, top) on, with black all around it (unless
    `black_around` is false: other windows share the screen).

    Raises AssertionError naming the first place where `raw` is anything else.
    """
    width, height = size
    stride = width * 3
    right, bottom = left + WIDTH * factor, top + HEIGHT * factor
    black = bytes(stride)
    for y in list(range(top)) + list(range(bottom, height)) if black_around else ():
        if raw[y * stride:(y + 1) * stride] != black:
            raise AssertionError("screen row %d is not black outside the picture" % y)
    picture = bytearray()
    for py in range(HEIGHT):
        y = top + py * factor
        row = raw[y * stride + left * 3:y * stride + right * 3]
        for k in range(1, factor):
            if raw[(y + k) * stride + left * 3:(y + k) * stride + right * 3] != row:
                raise AssertionError("screen row %d differs from row %d of its block" % (y + k, y))
        for k in range(factor) if black_around else ():
            line = raw[(y + k) * stride:(y + k + 1) * stride]
            if line[:left * 3] != black[:left * 3] or line[right * 3:] != black[right * 3:]:
                raise AssertionError("screen row %d is not black beside the picture" % (y + k))
        # Channel c of the pixels that start the blocks is row[c::3 * factor];
        # every other pixel of a block must repeat it.
        firsts = [row[c::3 * factor] for c in range(3)]
        if any(row[3 * k + c::3 * factor] != firsts[c] for k in range(1, factor) for c in range(3)):
            raise AssertionError("screen row %d is not made of %d-pixel blocks" % (y, factor))
        line = bytearray(WIDTH * 3)
        line[0::3], line[1::3], line[2::3] = firsts
        picture += line
    return bytes(picture)


def fitted_picture(screen, args):
    """Where the full screen shows the picture on a `screen` (width, height), given the
    game's `args`: ("whole", factor, x, y) or ("filtered", width, height, x, y), as the
    game's fit does (a whole factor of 2 or more where one fits, or the one -scale
    asks for, else the largest 4:3 size that fits, filtered)."""
    args = list(args)
    wanted = 0
    for i, arg in enumerate(args[:-1]):
        if arg == "-scale" and args[i + 1] in ("1", "2", "3", "4", "fit"):
            wanted = args[i + 1]
    sw, sh = screen
    largest = min(sw // WIDTH, sh // HEIGHT)
    if largest >= 1 and wanted != "fit" and (wanted != 0 or largest >= 2):
        factor = min(int(wanted), largest) if wanted else largest
        return ("whole", factor, (sw - WIDTH * factor) // 2, (sh - HEIGHT * factor) // 2)
    if sw * HEIGHT <= sh * WIDTH:
        width, height = sw, sw * HEIGHT // WIDTH
    else:
        width, height = sh * WIDTH // HEIGHT, sh
    if width % WIDTH == 0 and height == width * HEIGHT // WIDTH:
        factor = width // WIDTH
        return ("whole", factor, (sw - width) // 2, (sh - height) // 2)
    return ("filtered", width, height, (sw - width) // 2, (sh - height) // 2)


def near(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


class GameRun:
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
        command = [program or GAME] + self.args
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


_POLL = 7  # the system call's number on x86-64
_NO_TIMEOUT = 0xFFFFFFFFFFFFFFFF


def _waiting_for_input(process):
    """Whether the main thread of `process` sleeps in the game's wait for input:
    poll on its one wake-up pipe with a time limit. The X library's waits for
    a reply poll without one, so a thread inside a redraw is not taken for it."""
    try:
        with open("/proc/%d/task/%d/syscall" % (process, process)) as f:
            fields = f.read().split()
    except OSError:
        return False
    if len(fields) < 4 or not fields[0].isdigit() or platform.machine() != "x86_64":
        return False
    return int(fields[0]) == _POLL and int(fields[2], 16) == 1 and int(fields[3], 16) != _NO_TIMEOUT


def build_datafile(out_path, *options):
    """Builds a variant of the game's data file with tools/make_datafile.sh."""
    subprocess.run([os.path.join(TOOLS, "make_datafile.sh"), PASSWORD, out_path, ASSETS] + list(options),
                   check=True, stdout=subprocess.DEVNULL)
    return out_path


# -- what the screens look like -------------------------------------------

RED = (255, 0, 0)
MENU_GREEN = (100, 255, 100)
WHITE = (255, 255, 255)
AMBER = (255, 205, 4)
PAUSE_YELLOW = (255, 200, 4)
CREDITS_GREEN = (123, 255, 64)

MENU_X, MENU_Y, MENU_PITCH = 240, 194, 23
MENU_TEXT_X = 266
MAIN_MENU_ROWS = ("New Game", "Highscores", "Options", "Credits", "Exit Game")
OPTIONS_X, OPTIONS_Y = 386, 240
HIGHSCORE_ROW_Y, HIGHSCORE_PITCH = 50, 43


def menu_row_box(row, x0=MENU_X, x1=MENU_X + 326, top=MENU_Y):
    """The screen box (x0, y0, x1, y1) of one 23-pixel menu row."""
    y0 = top + row * MENU_PITCH
    return x0, y0, x1, y0 + MENU_PITCH


def highlighted_menu_row(shot):
    """The main-menu row drawn with the red star and text, or None when no row is."""
    rows = [row for row in range(len(MAIN_MENU_ROWS))
            if shot.count_shade(RED, menu_row_box(row, MENU_X, MENU_X + 20)) > 10
            and shot.count(RED, menu_row_box(row, MENU_TEXT_X, MENU_X + 326)) > 50]
    return rows[0] if len(rows) == 1 else None


def main_menu_shown(shot, row=0):
    """The main menu with `row` highlighted and the other rows in light green."""
    if highlighted_menu_row(shot) != row:
        return False
    return all(shot.count(MENU_GREEN, menu_row_box(other, MENU_TEXT_X)) > 50
               for other in range(len(MAIN_MENU_ROWS)) if other != row)


def highscore_table_shown(shot):
    """The high-score screen: the amber title on top, the red row numbers down the left."""
    return (shot.count(AMBER, (200, 0, 440, 50)) > 200
            and all(shot.count(RED, (32, y, 80, y + 35)) > 20
                    for y in range(HIGHSCORE_ROW_Y, 480 - 43, HIGHSCORE_PITCH)))


def region(shot, box):
    """The raw pixels of a box, to tell whether a part of the screen has changed."""
    x0, y0, x1, y1 = box
    return b"".join(shot.raw[(y * WIDTH + x0) * 3:(y * WIDTH + x1) * 3] for y in range(y0, y1))


def press_and_wait(run, key, predicate, what, timeout=20):
    """Sends one key and waits until the screen shows its effect and the game
    has gone on past it (see GameRun.settle), so the next key is not lost."""
    run.key(key)
    shot = run.wait_for_screen(predicate, timeout=timeout, what=what)
    run.settle()
    return shot


def open_main_menu(run):
    """Starts the game and waits for the main menu with "New Game" highlighted."""
    run.start()
    return run.wait_for_screen(main_menu_shown, timeout=30, what="the main menu")


def move_highlight_to(run, row):
    """Moves the main menu's highlight down to `row`, one key and one redraw at a time."""
    current = highlighted_menu_row(run.screenshot())
    while current != row:
        key = "Down" if current < row else "Up"
        target = current + (1 if key == "Down" else -1)
        press_and_wait(run, key, lambda s, t=target: main_menu_shown(s, t), "menu row %d" % target)
        current = target


def set_speed(run, speed, start=10):
    """Opens Options, edits the speed from `start` to `speed` and closes the submenu.

    Each step waits for the row to redraw (the editor empties the key buffer
    after an arrow key). Leaves the main menu with "Options" highlighted.
    """
    move_highlight_to(run, 2)
    # The whole row to the screen's edge: the options menu grows for "Game
    # Speed : 20", and from 10 up only the last digit changes, beyond 186.
    options = (OPTIONS_X, OPTIONS_Y, WIDTH, OPTIONS_Y + 23)
    press_and_wait(run, "Right", lambda s: s.count_shade(RED, (OPTIONS_X, OPTIONS_Y, OPTIONS_X + 20,
                                                               OPTIONS_Y + 23)) > 10, "the options menu")
    press_and_wait(run, "Return", lambda s: s.count(WHITE, options) > 100, "the speed editor")
    key = "Down" if speed < start else "Up"
    for _ in range(abs(speed - start)):
        before = region(run.screenshot(), options)
        press_and_wait(run, key, lambda s, b=before: region(s, options) != b and s.count(WHITE, options) > 100,
                       "the speed row redrawn")
    press_and_wait(run, "Return", lambda s: s.count(RED, options) > 100, "the speed editor closed")
    press_and_wait(run, "Escape", lambda s: s.count(RED, options) == 0, "the options menu closed")


# -- reading the game from its debug log ----------------------------------

MAP_HEADER = "GAME:PLANSZA: Map screenshot\n"
MAP_ROWS, MAP_COLUMNS = 24, 32
HEADINGS = {"UP": (0, -1), "DOWN": (0, 1), "LEFT": (-1, 0), "RIGHT": (1, 0)}
KEY_OF_HEADING = {"UP": "Up", "DOWN": "Down", "LEFT": "Left", "RIGHT": "Right"}
REVERSE = {"UP": "DOWN", "DOWN": "UP", "LEFT": "RIGHT", "RIGHT": "LEFT"}


def board_maps(log):
    """Every complete board map in the log, in order: (offset after it, heading, rows)."""
    maps = []
    position = log.find(MAP_HEADER)
    while position >= 0:
        start = position + len(MAP_HEADER)
        rows = log[start:].split("\n", MAP_ROWS)[:MAP_ROWS]
        if len(rows) < MAP_ROWS or any(len(row) != MAP_COLUMNS for row in rows):
            break  # still being written
        end = start + MAP_ROWS * (MAP_COLUMNS + 1)
        vector = log.rfind("GAME:PLANSZA: SnakeVector: ", 0, position)
        heading = log[vector:position].split("\n", 1)[0].rsplit(" ", 1)[-1] if vector >= 0 else None
        maps.append((end, heading, rows))
        position = log.find(MAP_HEADER, end)
    return maps


def find_cell(rows, char):
    for y, row in enumerate(rows):
        x = row.find(char)
        if x >= 0:
            return x, y
    return None


def plan_heading(rows, heading):
    """The heading to take next to reach the bottle on this map, never reversing.

    A cheapest-path search over (cell, heading) with every step costing 1 and a
    turn whose straight-on cell is deadly costing 20 more: a key that reaches
    the game one step late then still leaves the snake alive to plan again.
    The body counts as solid, as it will for most of the way.
    """
    import heapq
    head, bottle = find_cell(rows, "+"), find_cell(rows, "%")
    if head is None:
        return heading

    def free(x, y):
        return 0 <= x < MAP_COLUMNS and 0 <= y < MAP_ROWS and rows[y][x] in ".%"

    best = {}
    queue = []
    for first in HEADINGS:
        if first == REVERSE[heading]:
            continue
        dx, dy = HEADINGS[first]
        cell = (head[0] + dx, head[1] + dy)
        if free(*cell):
            cost = 1 + (20 if first != heading and not free(head[0] + HEADINGS[heading][0],
                                                            head[1] + HEADINGS[heading][1]) else 0)
            heapq.heappush(queue, (cost, cell, first, first))
    while queue:
        cost, cell, going, first = heapq.heappop(queue)
        if bottle is not None and cell == bottle:
            return first
        if best.get((cell, going), 1 << 30) <= cost:
            continue
        best[(cell, going)] = cost
        ahead_free = free(cell[0] + HEADINGS[going][0], cell[1] + HEADINGS[going][1])
        for turn, (dx, dy) in HEADINGS.items():
            if turn == REVERSE[going]:
                continue
            nxt = (cell[0] + dx, cell[1] + dy)
            if free(*nxt):
                penalty = 20 if turn != going and not ahead_free else 0
                heapq.heappush(queue, (cost + 1 + penalty, nxt, turn, first))
    # No way to the bottle: stay alive as long as possible.
    for option in [heading] + [h for h in HEADINGS if h not in (heading, REVERSE[heading])]:
        dx, dy = HEADINGS[option]
        if free(head[0] + dx, head[1] + dy):
            return option
    return heading


class _LogTail:
    """The game's log from an offset on, read as it grows (only the new bytes)."""

    def __init__(self, run, after):
        self.run = run
        self.end = after
        self.text = ""

    def read(self):
        try:
            with open(os.path.join(self.run.data, "Debug.txt"), "rb") as f:
                f.seek(self.end)
                more = f.read()
        except FileNotFoundError:
            return self.text
        self.end += len(more)
        self.text += more.decode("latin-1")
        return self.text


FRAME_LINE = "GAME:FRAME: Doing Frame "
KEYS_READ = "GAME:PLANSZA:MOVE SNAKE:"
BONUS_TAKEN = "GAME:PLANSZA: Snake takes bonus!"
SNAKE_DIES = "GAME:PLANSZA: Snake dies!"
PAUSE_TEXT_BOX = (120, 170, 520, 310)


def pause_text_shown(shot):
    """The yellow "Paused" across the middle of the board."""
    return shot.count(PAUSE_YELLOW, PAUSE_TEXT_BOX, tolerance=20) > 300


def last_frame(text):
    """(number, whether its keys were read) of the last tick in `text`, or (0, True)."""
    at = text.rfind(FRAME_LINE)
    if at < 0:
        return 0, True
    line_end = text.find("\n", at)
    if line_end < 0:
        return 0, True
    return int(text[at + len(FRAME_LINE):line_end]), text.find(KEYS_READ, line_end) >= 0


def plan_from_pause(rows, heading, margin=2):
    """The heading for the step after the one under way, as the autopilot
    decides it while the game is paused (see steer_to_bottle).

    The game stands paused in a tick whose step goes straight on; a turn chosen
    now is taken in the tick after, and the step after that goes straight
    again before the next pause can be asked for. A cheapest-path search over
    (cell, heading, may turn) with those rules; a turn is dearer by 30 for each
    of the `margin` cells beyond that forced straight step that is not free
    (the next pause may come late), a straight step towards a cell that is not
    free by 10 (the pause may come a tick late), and entering the bottle with
    no free cell ahead costs 15 (the game runs on after it). The body counts as
    solid.
    """
    import heapq
    head, bottle = find_cell(rows, "+"), find_cell(rows, "%")
    if head is None:
        return heading

    def free(cell):
        x, y = cell
        return 0 <= x < MAP_COLUMNS and 0 <= y < MAP_ROWS and rows[y][x] in ".%"

    def ahead(cell, going, n=1):
        return cell[0] + HEADINGS[going][0] * n, cell[1] + HEADINGS[going][1] * n

    start = ahead(head, heading)
    if not free(start) or start == bottle:
        return heading

    def room_cost(cell, going):
        cost = 0
        for n in range(1, margin + 1):
            beyond = ahead(cell, going, n)
            if beyond == bottle:
                break
            if not free(beyond):
                cost += 30 * (margin + 1 - n)
                break
        return cost

    queue = [(0, 0, start, heading, True, None)]
    best = {}
    order = 0
    while queue:
        cost, _, cell, going, may_turn, first = heapq.heappop(queue)
        if cell == bottle:
            return first or heading
        if best.get((cell, going, may_turn), 1 << 30) <= cost:
            continue
        best[(cell, going, may_turn)] = cost
        for turn in HEADINGS:
            if turn == REVERSE[going] or (turn != going and not may_turn):
                continue
            nxt = ahead(cell, turn)
            if not free(nxt):
                continue
            step_cost = 1
            if turn != going:
                forced = ahead(nxt, turn)
                if forced != bottle and nxt != bottle and not free(forced):
                    continue
                step_cost += room_cost(forced, turn) if nxt != bottle and forced != bottle else 0
            elif nxt != bottle and not free(ahead(nxt, turn)):
                step_cost += 10  # a pause that comes a tick late leaves no way out
            if nxt == bottle and not free(ahead(nxt, turn)):
                step_cost += 15
            order += 1
            heapq.heappush(queue, (cost + step_cost, order, nxt, turn, turn == going, first or turn))
    # No way to the bottle: the longest free run.
    def run_length(going):
        n, cell = 0, start
        while free(ahead(cell, going)) and n < MAP_COLUMNS:
            cell, n = ahead(cell, going), n + 1
        return n
    options = [h for h in HEADINGS if h != REVERSE[heading]]
    return max(options, key=lambda h: (run_length(h), h == heading))


class _Autopilot:
    """Drives one game tick by tick with the pause key; see steer_to_bottle."""

    def __init__(self, run, after, timeout):
        self.run = run
        self.tail = _LogTail(run, after)
        self.timeout = timeout * TIME_SCALE
        self.deadline = time.monotonic() + self.timeout
        self.started = time.monotonic()
        self.trace = []

    def note(self, *what):
        """Keeps what the autopilot did, for the message of a failure."""
        self.trace.append("%6.2f s  %s" % (time.monotonic() - self.started, " ".join(map(str, what))))
        if os.environ.get("BRAMWICK_AUTOPILOT_TRACE"):
            print(self.trace[-1], flush=True)

    def send(self, *keys, delay_ms=0):
        self.note("keys", *keys)
        self.run.key(*keys, delay_ms=delay_ms)

    def progress(self):
        """The snake moved: the time allowed starts again."""
        self.deadline = time.monotonic() + self.timeout

    def check(self):
        """The log so far; True once the bottle is taken. Fails on a death or the deadline."""
        text = self.tail.read()
        if BONUS_TAKEN in text:
            return True
        if SNAKE_DIES in text:
            maps = board_maps(text)
            last = "\n".join(maps[-1][2]) if maps else ""
            raise AssertionError("the autopilot ran the snake into something; last map:\n%s\nits last actions:\n%s"
                                 % (last, "\n".join(self.trace[-12:])))
        if time.monotonic() > self.deadline:
            raise Timeout("the autopilot's game made no step for %d s; its last actions:\n%s"
                          % (self.timeout, "\n".join(self.trace[-12:])))
        return False

    def wait_for_turn(self, paused, wanted):
        """Waits until a tick after `paused` has taken the turn to `wanted` (its
        key read and the buffer emptied); gives up two ticks later, when the key
        must have been lost. True when the bottle is taken meanwhile."""
        start = self.tail.text.rfind("%s%d\n" % (FRAME_LINE, paused))
        while True:
            if self.check():
                return True
            if self.tail.text.find("GAME:PLANSZA: SnakeVector: " + wanted, start) >= 0:
                self.progress()
                return False
            number, read = last_frame(self.tail.text)
            if number >= paused + 3 and read:
                self.note("the turn was not taken")
                return False
            time.sleep(0.01)

    def wait_for_pause(self, after_frame, bottle_ends=True):
        """Waits for the game paused in a tick after `after_frame`: its frame
        line stands last in the log with its keys unread, the pause text is on
        the screen, and the game's main thread has run on since without
        reading them (a tick that merely waits for the processor shows the
        same log, and the text of an earlier pause may still be up). Returns
        that tick's number, or None when the bottle is taken meanwhile (unless
        not `bottle_ends`: then None when the snake dies after it)."""
        while True:
            if self.check() and (bottle_ends or SNAKE_DIES in self.tail.text):
                return None
            number, read = last_frame(self.tail.text)
            if number > after_frame and not read:
                self.progress()
                if pause_text_shown(self.run.screenshot()) and self.run.settle():
                    if last_frame(self.tail.read()) == (number, False):
                        return number
                    continue
            time.sleep(0.01)

    def drive(self):
        """Steers to the bottle; returns with the game running."""
        self.pause_asked = False
        self.steer()
        if self.pause_asked:
            # The bottle came in a step the autopilot had not stopped before (a
            # P was late); that P still pauses the game, in a tick after the
            # bottle's. The game goes on from there, for the test's own keys.
            text = self.tail.text
            bottle_frame = int(text[text.rfind(FRAME_LINE, 0, text.find(BONUS_TAKEN)) + len(FRAME_LINE):]
                               .split("\n", 1)[0])
            paused = self.wait_for_pause(bottle_frame, bottle_ends=False)
            if paused is not None:  # else the snake met something after the bottle: the game is over
                self.note("paused in tick", paused, "after the bottle")
                self.send("p")

    def ask_pause(self, *keys, delay_ms=0):
        """Sends keys whose last P pauses the game in a tick to come."""
        self.send(*keys, delay_ms=delay_ms)
        self.pause_asked = True

    def steer(self):
        while True:
            if self.check():
                return
            number, read = last_frame(self.tail.text)
            if number:
                break
            time.sleep(0.02)
        self.ask_pause("p")
        after_frame = number if read else number - 1
        while True:
            paused = self.wait_for_pause(after_frame)
            if paused is None:
                return
            self.pause_asked = False
            self.note("paused in tick", paused)
            maps = board_maps(self.tail.text)
            _, heading, rows = maps[-1] if maps else (0, "UP", None)
            bottle = find_cell(rows, "%") if rows else None
            head = find_cell(rows, "+") if rows else None
            wanted = plan_from_pause(rows, heading) if rows else heading
            if head and bottle and (head[0] + HEADINGS[heading][0], head[1] + HEADINGS[heading][1]) == bottle:
                self.send("p")  # the step under way takes the bottle; the game runs on
                while not self.check():
                    time.sleep(0.01)
                return
            if wanted == heading:
                # One step, and the pause again in the next tick. The next tick may
                # come at once, so both keys go together; a P in the same
                # millisecond as the last is taken for it held down and dropped.
                self.ask_pause("p", "p", delay_ms=3)
                after_frame = paused
                continue
            self.send("p", KEY_OF_HEADING[wanted])
            if self.wait_for_turn(paused, wanted):
                return
            self.ask_pause("p")
            after_frame = paused + 1


def steer_to_bottle(run, timeout=60, after=0):
    """Steers a running game to its bottle and returns once the log reports
    it taken, with the game running on; fails when the snake dies or the game
    makes no step for `timeout` seconds.

    Only the log from offset `after` on counts (the start of this game when a
    run plays several). The autopilot keeps the game paused while it decides:
    P pauses the game in the next tick, before that tick's step; "P P" resumes
    it for one straight step and pauses it again in the tick after; "P Right"
    resumes it and the next tick turns. A pause is taken as such when its tick's
    frame line stands without the line of its keys and the pause text is shown.
    So the snake steers only as fast as the autopilot keeps up, at any speed and
    on a busy machine; only after a turn does the game run free until the next
    P arrives, and the path keeps room ahead there. A slow speed (2 or 3)
    keeps that free run short.
    """
    _Autopilot(run, after, timeout).drive()


# -- the high-score file ---------------------------------------------------

def decode_highscores(path, password=PASSWORD):
    """The entries of Data/BramHS.dat as (name, score), undoing the password's XOR."""
    import struct
    with open(path, "rb") as f:
        raw = f.read()
    key = password.encode("ascii")
    plain = bytes(b ^ key[i % len(key)] for i, b in enumerate(raw))
    entries = []
    for offset in range(0, len(plain) - 19, 20):
        name = plain[offset:offset + 16].split(b"\0", 1)[0].decode("latin-1")
        entries.append((name, struct.unpack("<i", plain[offset + 16:offset + 20])[0]))
    return entries


def passed_to_highscores(run, after=0):
    """Waits for the game's hand-off line; returns (points, place)."""
    text = "GAME:HIGHSCORE: Passed to highscores with "
    end = run.wait_for_log(text, after=after)
    line = wait_until(lambda: (lambda log: log[end:log.find("\n", end)] if log.find("\n", end) > 0 else None)(
        run.log()), 10, "the hand-off line")
    words = line.split()
    return int(words[0]), int(words[3])


def game_over_box_shown(shot):
    """The game-over box: black, with red text, centred on the screen."""
    box = (250, 200, 390, 280)
    if shot.count_shade(RED, box) < 300:
        return False
    left, top, right, bottom = shot.bounds(RED, tolerance=40) or (0, 0, 0, 0)
    return abs((left + right) / 2 - 320) <= 8 and 200 <= top and bottom <= 280


def leave_game_over(run, name_keys=("Return",)):
    """SPACE on the game-over box, the name entry if the score placed, SPACE on the table.

    Returns (points, place) of the hand-off; ends on the main menu.
    """
    start = len(run.log())
    run.key("space")
    points, place = passed_to_highscores(run, after=start)
    if place != 50:
        if points != 0:
            run.key(*name_keys)
        run.wait_for_screen(highscore_table_shown, what="the high-score table")
        run.key("space")
    run.wait_for_screen(main_menu_shown, what="the main menu after the game")
    return points, place


def reach_name_entry(run):
    """From the main menu: a slow game steered to its bottle, ESC, SPACE on the box, and the
    high-score screen waiting for the name of the first place. Returns (points, place, bonuses)."""
    set_speed(run, 2)
    move_highlight_to(run, 0)
    run.key("Return")
    steer_to_bottle(run)
    run.key("Escape")
    run.wait_for_screen(game_over_box_shown, what="the game-over box")
    bonuses = run.log().count("GAME:PLANSZA: Snake takes bonus!")
    start = len(run.log())
    run.key("space")
    points, place = passed_to_highscores(run, after=start)
    wait_for_name_entry(run, place)
    return points, place, bonuses


def name_entry_shown(shot, place):
    """The high-score screen with the name entry's amber cursor (or a name typed) in row `place`."""
    top = HIGHSCORE_ROW_Y + HIGHSCORE_PITCH * place
    return highscore_table_shown(shot) and shot.count_shade(AMBER, (80, top, 440, top + HIGHSCORE_PITCH)) > 5


def wait_for_name_entry(run, place):
    """Waits until the name entry of row `place` takes keys. The table shows before it
    does, and in that gap an M is the key that silences the tune, not a letter."""
    run.wait_for_screen(lambda s: name_entry_shown(s, place), what="the name entry's cursor")


# -- what the game costs ---------------------------------------------------

def cpu_seconds(pid):
    """CPU time the process has used so far, all its threads, user and system (/proc/PID/stat)."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_share(pid, seconds):
    """The process's CPU time over the next `seconds` of wall time, in percent of one core."""
    cpu, wall = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)  # a stretch of wall time is what is measured
    return 100.0 * (cpu_seconds(pid) - cpu) / (time.monotonic() - wall)

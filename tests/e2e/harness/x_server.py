"""A private X server for each run, and its screenshots read as the game's 640x480 picture."""

import functools
import os
import subprocess

WIDTH, HEIGHT = 640, 480  # the game's picture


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

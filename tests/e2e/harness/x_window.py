"""What a window manager and a dock do to the game's window, through libX11 itself.

ctypes over libX11 (always present beside the library's X11 driver) needs no
Python package: the close button's WM_DELETE_WINDOW message as a window
manager sends it, and the pixels of the window's icon as a dock reads them.
"""

import ctypes
import ctypes.util
import re
import subprocess

_X = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")

CLIENT_MESSAGE = 33
ALL_PLANES = ~0 & 0xFFFFFFFFFFFFFFFF
Z_PIXMAP = 2


class _ImageHead(ctypes.Structure):
    """The leading fields of Xlib's XImage."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


_X.XOpenDisplay.restype = ctypes.c_void_p
_X.XOpenDisplay.argtypes = [ctypes.c_char_p]
_X.XCloseDisplay.argtypes = [ctypes.c_void_p]
_X.XFlush.argtypes = [ctypes.c_void_p]
_X.XInternAtom.restype = ctypes.c_ulong
_X.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_X.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
_X.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
    [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
_X.XGetImage.restype = ctypes.c_void_p
_X.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                         ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_X.XGetPixel.restype = ctypes.c_ulong
_X.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
_X.XDestroyImage.argtypes = [ctypes.c_void_p]
_X.XDefaultRootWindow.restype = ctypes.c_ulong
_X.XDefaultRootWindow.argtypes = [ctypes.c_void_p]


# Xlib's own error handler ends the process; a window that went away between
# finding it and reading it must only fail that read.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)
_X.XSetErrorHandler.restype = ctypes.c_void_p
_X.XSetErrorHandler.argtypes = [_ERROR_HANDLER.__class__]
_X.XSetErrorHandler(_ERROR_HANDLER)


class _Display:
    def __init__(self, name):
        self.handle = _X.XOpenDisplay(name.encode())
        if not self.handle:
            raise RuntimeError("cannot open display %s" % name)

    def __enter__(self):
        return self.handle

    def __exit__(self, *exc):
        _X.XCloseDisplay(self.handle)


def send_close(display, window):
    """Sends WM_DELETE_WINDOW to `window` as a window manager does for its close button."""
    with _Display(display) as d:
        event = _Event()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = _X.XInternAtom(d, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = _X.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        if not _X.XSendEvent(d, window, 0, 0, ctypes.byref(event)):
            raise RuntimeError("XSendEvent failed")
        _X.XFlush(d)


def drawable_pixels(display, drawable):
    """(width, height, rows of pixel values) of a window or pixmap."""
    with _Display(display) as d:
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        if not _X.XGetGeometry(d, drawable, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                               ctypes.byref(width), ctypes.byref(height), ctypes.byref(border),
                               ctypes.byref(depth)):
            raise RuntimeError("no drawable 0x%x" % drawable)
        image = _X.XGetImage(d, drawable, 0, 0, width.value, height.value, ALL_PLANES, Z_PIXMAP)
        if not image:
            raise RuntimeError("XGetImage failed on 0x%x" % drawable)
        rows = [[_X.XGetPixel(image, px, py) for px in range(width.value)] for py in range(height.value)]
        _X.XDestroyImage(image)
        return width.value, height.value, rows


def window_rgb(display, window, size):
    """The RGB bytes of the top-left `size` of `window` (an id, or "root"), read
    in this process (no screenshot program to start); None unless the screen
    keeps its pixels as 32-bit words with 8-bit red, green and blue, as 24-bit
    Xvfb screens do."""
    width, height = size
    with _Display(display) as d:
        if window == "root":
            window = _X.XDefaultRootWindow(d)
        image = _X.XGetImage(d, window, 0, 0, width, height, ALL_PLANES, Z_PIXMAP)
        if not image:
            return None
        try:
            head = _ImageHead.from_address(image)
            if (head.bits_per_pixel != 32 or head.byte_order != 0 or head.red_mask != 0xFF0000
                    or head.green_mask != 0xFF00 or head.blue_mask != 0xFF):
                return None
            words = ctypes.string_at(head.data, head.bytes_per_line * height)
        finally:
            _X.XDestroyImage(image)
    if head.bytes_per_line != width * 4:
        words = b"".join(words[y * head.bytes_per_line:y * head.bytes_per_line + width * 4] for y in range(height))
    rgb = bytearray(width * height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = words[2::4], words[1::4], words[0::4]
    return bytes(rgb)


def xprop(env, window, *names):
    """The text xprop prints for `window`'s properties."""
    return subprocess.run(["xprop", "-id", str(window)] + list(names), env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, check=True, text=True).stdout


def icon_pixmaps(env, window):
    """(icon pixmap, icon mask) that the window's WM_HINTS name, or None for each that is missing."""
    hints = xprop(env, window, "WM_HINTS")
    pixmap = re.search(r"bitmap id # to use for icon: (0x[0-9a-f]+)", hints)
    mask = re.search(r"bitmap id # of mask for icon: (0x[0-9a-f]+)", hints)
    return (int(pixmap.group(1), 16) if pixmap else None, int(mask.group(1), 16) if mask else None)


def windows(env):
    """(id, name, width, height) of every window under the root, from xwininfo."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, stdout=subprocess.PIPE, check=True,
                          text=True).stdout
    found = []
    for match in re.finditer(r"^\s*(0x[0-9a-f]+) (\"[^\"]*\"|\(has no name\)).*?(\d+)x(\d+)[+-]", tree, re.M):
        found.append((int(match.group(1), 16), match.group(2).strip('"'), int(match.group(3)),
                      int(match.group(4))))
    return found


def game_window(env):
    """The window the game names "Bramwick": the one that carries its class, icon and protocols."""
    return next(w for w, name, _, _ in windows(env) if name == "Bramwick")


def picture_window(env, size=(640, 480)):
    """The window that shows the game's picture and takes its keys: on the full
    screen the innermost window of the screen's `size` (listed after its parent)."""
    return [w for w, _, width, height in windows(env) if (width, height) == tuple(size)][-1]

"""How long a new player waits, from a fresh clone on a new Debian 12 machine,
until the main menu shows: the README's Play command, word for word, in a
scratch Debian root.

Usage, as root, from the top of the tree: python3 -m bench.app.first_play [--root ROOT] [--keep]

Without --root it makes a root with `debootstrap --variant=minbase bookworm`
(not counted: that is the machine as it comes). The command is read from the
README's Play section and run in the root as root, from the top of a clone of
this checkout's HEAD, with the host's X socket folder mounted in and a private
Xvfb as the display. The clock stops when that display shows the main menu;
the times of apt, the configuration and the build are read off the command's
own output as it comes. The root is removed afterwards unless --keep.
"""

import argparse
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time

from tests.e2e.harness.build import SOURCE
from tests.e2e.harness.screens import main_menu_shown
from tests.e2e.harness.x_server import HEIGHT, WIDTH, Screen, XServer
from tests.e2e.harness.x_window import window_rgb
from tools.pylib.debian_root import mount_host_into, point_apt_at_debian, unmount

CLONE = "/root/bramwick"
# Lines of the command's output that end one stage and begin the next.
MILESTONES = (("apt", re.compile(r"^-- The C(XX)? compiler identification")),
              ("configure", re.compile(r"^-- Build files have been written")),
              ("build", re.compile(r"^\[100%\] Built target")))


def play_command():
    """The first shell block of the README's Play section."""
    with open(os.path.join(SOURCE, "README.md")) as readme:
        text = readme.read()
    section = text.split("\n## Play\n", 1)[1]
    return re.search(r"```sh\n(.*?)\n```", section, re.S).group(1).strip()


def make_root(root):
    subprocess.run(["debootstrap", "--variant=minbase", "bookworm", root, "http://deb.debian.org/debian"],
                   check=True, stdout=subprocess.DEVNULL)
    point_apt_at_debian(root)


def read_milestones(stream, start, seen):
    """Notes when each milestone line first comes; keeps the last lines for a failure."""
    tail = []
    for line in stream:
        tail = (tail + [line.rstrip("\n")])[-30:]
        for name, pattern in MILESTONES:
            if name not in seen and pattern.search(line):
                seen[name] = time.monotonic() - start
    seen["tail"] = tail


def menu_shown(display):
    raw = window_rgb(display, "root", (WIDTH, HEIGHT))
    return raw is not None and main_menu_shown(Screen(raw))


def end(command):
    """Ends the command with everything it started (the game is the shell's child)."""
    try:
        os.killpg(command.pid, 9)
    except ProcessLookupError:
        pass
    command.wait()


def time_play(root, command, timeout):
    server = XServer()
    try:
        start = time.monotonic()
        game = subprocess.Popen(["chroot", root, "env", "DISPLAY=" + server.display, "HOME=/root",
                                 "DEBIAN_FRONTEND=noninteractive", "sh", "-c", "cd %s && %s" % (CLONE, command)],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, start_new_session=True)
        seen = {}
        reader = threading.Thread(target=read_milestones, args=(game.stdout, start, seen))
        reader.start()
        while not menu_shown(server.display):
            if game.poll() is not None or time.monotonic() - start > timeout:
                end(game)
                reader.join()
                raise SystemExit("no main menu (exit %s); the output ended:\n%s"
                                 % (game.poll(), "\n".join(seen.get("tail", []))))
            time.sleep(0.1)
        seen["menu"] = time.monotonic() - start
        end(game)
        reader.join()
        return seen
    finally:
        server.close()


def report(seen):
    last = 0.0
    for name in ("apt", "configure", "build", "menu"):
        if name in seen:
            print("  %-10s %6.1f s  (until %.1f s)" % (name, seen[name] - last, seen[name]))
            last = seen[name]
    print("first menu after %d min %02d s" % divmod(round(seen["menu"]), 60))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", help="an existing fresh root (default: debootstrap a new one)")
    parser.add_argument("--keep", action="store_true", help="leave the root in place")
    parser.add_argument("--timeout", type=float, default=1800)
    options = parser.parse_args()
    root = options.root or tempfile.mkdtemp(prefix="bramwick-first-play-", dir="/var/tmp")
    if not options.root:
        print("making a fresh root in", root)
        make_root(root)
    subprocess.run(["git", "clone", "--quiet", "--no-hardlinks", SOURCE, root + CLONE], check=True)
    mounts = []
    try:
        mount_host_into(root, mounts)
        command = play_command()
        print("running:", command)
        load = os.getloadavg()[0]
        report(time_play(root, command, options.timeout))
        print("load average at the start %.1f, at the end %.1f" % (load, os.getloadavg()[0]))
    finally:
        unmount(mounts)
        still_mounted = [target for target in mounts if os.path.ismount(target)]
        if not options.keep and not still_mounted:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()

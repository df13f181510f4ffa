"""Installs the Debian package into a scratch Debian 12 root, plays it, and
removes it again.

Usage, as root: tools/with-display python3 -m tools.checks.check_deb_in_root ROOT DEB
ROOT is a throw-away root from `debootstrap --variant=minbase bookworm ROOT`;
this script changes it (the package's dependencies stay installed), mounting
/proc, /dev and the host's X socket folder into it while it runs.

It checks that `apt-get install ./DEB` brings in the dependencies; that
`bramwick` from a player's login shell and the desktop entry's Exec line both
start the game, under a private X server, and that a game reaches a bottle
and saves its score in the player's folder; and that `apt-get remove bramwick`
takes away every file of the package and changes nothing else outside apt's
and dpkg's own records and the player's home.
"""

import hashlib
import os
import shlex
import shutil
import stat
import subprocess
import sys

from tests.e2e.harness.autopilot import steer_to_bottle
from tests.e2e.harness.game_process import GameProcess
from tests.e2e.harness.play import leave_game_over
from tests.e2e.harness.screens import main_menu_shown, move_highlight_to, set_speed
from tools.pylib.debian_root import mount_host_into, point_apt_at_debian, unmount

PLAYER = "player"
# What apt, dpkg and the player may change; everything else is compared.
UNCOMPARED = ("proc", "dev", "sys", "run", "tmp", "home", "var/lib/apt", "var/lib/dpkg", "var/cache", "var/log")


def in_root(root, *command, **options):
    return subprocess.run(["chroot", root] + list(command), check=True, **options)


def snapshot(root):
    """Every path outside UNCOMPARED with its kind, mode and content hash or link target."""
    listing = {}
    for folder, dirs, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        dirs[:] = [d for d in dirs if os.path.normpath(os.path.join(relative, d)) not in UNCOMPARED]
        for name in dirs + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            entry = (stat.S_IFMT(info.st_mode), stat.S_IMODE(info.st_mode))
            if stat.S_ISREG(info.st_mode):
                with open(path, "rb") as f:
                    entry += (hashlib.sha256(f.read()).hexdigest(),)
            elif stat.S_ISLNK(info.st_mode):
                entry += (os.readlink(path),)
            listing["/" + os.path.relpath(path, root)] = entry
    return listing


def play_a_game(root, launch):
    """Starts the game with the login-shell command `launch` and plays to a bottle and into the table."""
    with GameProcess(args=[], data_file=None) as run:
        wrapper = os.path.join(run.folder, "in-root")
        with open(wrapper, "w") as out:
            out.write("#!/bin/sh\nexec chroot %s runuser -l %s -w DISPLAY -c %s\n"
                      % (shlex.quote(root), PLAYER, shlex.quote(launch + " -debug -nosound")))
        os.chmod(wrapper, 0o755)
        run.data = os.path.join(root, "home", PLAYER, ".local/share/bramwick/Data")
        before = len(run.log())
        run.start(program=wrapper)
        run.wait_for_log("DATAFILE:All objects loaded OK!\n", timeout=60, after=before)
        run.wait_for_screen(main_menu_shown, timeout=30, what="the main menu")
        set_speed(run, 3)
        move_highlight_to(run, 0)
        since = len(run.log())
        run.key("Return")
        run.wait_for_log("GAME:Installing Timer:", after=since)
        steer_to_bottle(run, timeout=90, after=since)
        run.key("Escape")
        run.wait_for_log("GAME_QUIT", after=since)
        points, place = leave_game_over(run, name_keys=("P", "l", "a", "y", "Return"))
        assert points == 3 and place != 50, (points, place)
        run.key("Escape")
        status = run.wait_exit()
        assert status == 0, "the game exited with %d" % status
        table = os.path.join(run.data, "BramHS.dat")
        assert os.path.getsize(table) == 200, table
        print("  started with %r: scored %d, place %d, the table saved" % (launch, points, place))


def desktop_exec(root):
    with open(os.path.join(root, "usr/share/applications/bramwick.desktop")) as entry:
        for line in entry:
            if line.startswith("Exec="):
                return line[len("Exec="):].strip()
    raise AssertionError("the desktop entry has no Exec line")


def main():
    root, deb = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    mounts = []
    try:
        mount_host_into(root, mounts)
        point_apt_at_debian(root)
        shutil.copyfile(deb, os.path.join(root, "tmp", os.path.basename(deb)))
        quiet = {"stdout": subprocess.DEVNULL}
        in_root(root, "apt-get", "update", **quiet)
        if not os.path.isdir(os.path.join(root, "home", PLAYER)):
            in_root(root, "useradd", "--create-home", "--shell", "/bin/bash", PLAYER)
        untouched = snapshot(root)
        print("installing", os.path.basename(deb))
        in_root(root, "env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "install", "-y",
                "/tmp/" + os.path.basename(deb))
        installed = snapshot(root)
        owned = in_root(root, "dpkg", "-L", "bramwick", stdout=subprocess.PIPE, text=True).stdout.split()
        print("playing")
        play_a_game(root, "bramwick")
        play_a_game(root, desktop_exec(root))
        print("removing")
        in_root(root, "env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "remove", "-y", "bramwick")
        removed = snapshot(root)
        owned = set(owned)
        left = sorted(path for path in owned if path in removed and path not in untouched)
        assert not left, "left behind: %r" % left
        expected = {path: entry for path, entry in installed.items() if path in untouched or path not in owned}
        changed = sorted(set(expected.items()) ^ set(removed.items()))
        assert not changed, "changed by the removal besides the package's files: %r" % changed[:20]
        files = [path for path in owned if path in installed and installed[path][0] != stat.S_IFDIR]
        print("ok: %d files of the package installed, played twice, and all removed" % len(files))
    finally:
        unmount(mounts)


if __name__ == "__main__":
    main()

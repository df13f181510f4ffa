"""Private mounts for a run of the fault tests: the game started in a mount namespace of its own."""

import os
import shutil
import subprocess

from harness.build import GAME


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

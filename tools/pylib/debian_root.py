"""A scratch Debian 12 root made with debootstrap: the host's mounts in it, apt pointed at Debian."""

import os
import shutil
import subprocess


SOURCES = """deb http://deb.debian.org/debian bookworm main
deb http://deb.debian.org/debian bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
"""


def mount_host_into(root, mounts):
    """Mounts /proc, the host's /dev and its X socket folder into `root`, adding each
    mount point to `mounts` (so that a failure part way still leaves them listed)."""
    for source, target, options in (("proc", "proc", ["-t", "proc"]), ("/dev", "dev", ["--bind"]),
                                    ("/tmp/.X11-unix", "tmp/.X11-unix", ["--bind"])):
        os.makedirs(os.path.join(root, target), exist_ok=True)
        subprocess.run(["mount"] + options + [source, os.path.join(root, target)], check=True)
        mounts.append(os.path.join(root, target))


def unmount(mounts):
    for target in reversed(mounts):
        subprocess.run(["umount", "--lazy", target])


def point_apt_at_debian(root):
    """The root's apt sources: Debian 12 with its updates, and the host's name server."""
    shutil.copyfile("/etc/resolv.conf", os.path.join(root, "etc/resolv.conf"))
    with open(os.path.join(root, "etc/apt/sources.list"), "w") as out:
        out.write(SOURCES)

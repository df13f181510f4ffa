"""tools/install-deps run by an ordinary user: with sudo it installs what is
missing through sudo; without sudo (a Debian installed with a root password
has none) it names what is missing, says to run it as root or with sudo and
fails, without starting apt. Nothing is installed: dpkg-query, apt-get and
sudo are stand-ins on a PATH of the test's own."""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest

from harness.build import SOURCE

SCRIPT = os.path.join(SOURCE, "tools", "install-deps")
MISSING = "liballegro4-dev"  # the one package the stand-in dpkg-query reports as not installed
NOBODY = 65534

# The commands the script needs besides the stand-ins, linked into the PATH.
SYSTEM_COMMANDS = ("sh", "id", "grep", "sed", "cat", "echo", "env")

STAND_INS = {
    "dpkg-query": '#!/bin/sh\n'
                  'for package; do :; done\n'
                  'if [ "$package" = "%s" ]; then printf "deinstall ok config-files"; '
                  'else printf "install ok installed"; fi\n' % MISSING,
    "apt-get": '#!/bin/sh\necho "apt-get $*" >> "$CALLS"\n',
    "sudo": '#!/bin/sh\necho "sudo $*" >> "$CALLS"\nexec "$@"\n',
}


def write_program(path, text):
    with open(path, "w") as out:
        out.write(text)
    os.chmod(path, 0o755)


class InstallDepsAsAnOrdinaryUser(unittest.TestCase):
    def setUp(self):
        if not os.path.isfile(SCRIPT):
            self.skipTest("no tools/install-deps in %s" % SOURCE)
        if os.geteuid() == 0 and not os.path.exists("/usr/bin/setpriv"):
            self.skipTest("running as root without setpriv: no ordinary user to run it as")
        self.scratch = tempfile.mkdtemp(prefix="bramwick-install-deps-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        os.chmod(self.scratch, 0o777)
        self.bin = os.path.join(self.scratch, "bin")
        os.mkdir(self.bin)
        for name in SYSTEM_COMMANDS:
            os.symlink(shutil.which(name), os.path.join(self.bin, name))
        for name in ("dpkg-query", "apt-get"):
            write_program(os.path.join(self.bin, name), STAND_INS[name])
        self.calls = os.path.join(self.scratch, "calls")

    def run_script(self):
        """Runs the script as an ordinary user (nobody, when the test runs as root) with only the test's PATH."""
        command = [SCRIPT]
        if os.geteuid() == 0:
            command = ["/usr/bin/setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"] + command
        env = {"PATH": self.bin, "CALLS": self.calls, "HOME": self.scratch}
        return subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              timeout=60)

    def calls_made(self):
        if not os.path.exists(self.calls):
            return []
        with open(self.calls) as f:
            return f.read().splitlines()

    def test_without_sudo_it_says_to_run_it_as_root_and_fails(self):
        done = self.run_script()
        self.assertNotEqual(done.returncode, 0)
        self.assertEqual(done.stdout, "")
        self.assertIn("missing: %s\n" % MISSING, done.stderr)
        self.assertIn("run this as root", done.stderr)
        self.assertIn("with sudo", done.stderr)
        self.assertNotIn("not found", done.stderr)
        self.assertEqual(self.calls_made(), [])

    def test_with_sudo_it_installs_the_missing_package_through_sudo(self):
        write_program(os.path.join(self.bin, "sudo"), STAND_INS["sudo"])
        done = self.run_script()
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertEqual(done.stdout, "Installing: %s\n" % MISSING)
        self.assertEqual(self.calls_made(), ["sudo apt-get update", "apt-get update",
                                             "sudo apt-get install -y --no-install-recommends %s" % MISSING,
                                             "apt-get install -y --no-install-recommends %s" % MISSING])


if __name__ == "__main__":
    unittest.main()

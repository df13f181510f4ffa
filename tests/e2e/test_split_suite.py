"""split_suite.py --run, the runner ctest starts each end-to-end test with:
its exit code for passed, failed and skipped tests, and BRAMWICK_E2E_NO_SKIP=1
turning a skip into a failure unless this build cannot run the test at all."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "split_suite.py")

SUITE = '''import unittest


class Cases(unittest.TestCase):
    def test_passes(self):
        self.assertTrue(True)

    def test_fails(self):
        self.fail("as planned")

    def test_skips(self):
        self.skipTest("this machine has no such thing")

    def test_skips_for_the_build(self):
        self.skipTest("not in this build: a sanitizer is in the way")


class Skipped(unittest.TestCase):
    def setUp(self):
        self.skipTest("this machine has no such thing")

    def test_one(self):
        pass

    def test_two(self):
        pass
'''


class RunnerExitCodes(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="bramwick-runner-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        with open(os.path.join(self.folder, "planned_suite.py"), "w") as out:
            out.write(SUITE)

    def code(self, name, no_skip=False):
        env = dict(os.environ, PYTHONPATH=self.folder, PYTHONDONTWRITEBYTECODE="1")
        env.pop("BRAMWICK_E2E_NO_SKIP", None)
        if no_skip:
            env["BRAMWICK_E2E_NO_SKIP"] = "1"
        return subprocess.run([sys.executable, RUNNER, "--run", "planned_suite." + name], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60).returncode

    def test_exit_codes(self):
        cases = [("Cases.test_passes", 0, 0),
                 ("Cases.test_fails", 1, 1),
                 ("Cases.test_skips", 77, 1),
                 ("Cases.test_skips_for_the_build", 77, 77),
                 ("Skipped", 77, 1),
                 ("Skipped.test_one", 77, 1)]
        for name, plain, no_skip in cases:
            with self.subTest(name):
                self.assertEqual(self.code(name), plain)
                self.assertEqual(self.code(name, no_skip=True), no_skip)


if __name__ == "__main__":
    unittest.main()

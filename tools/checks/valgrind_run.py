"""Runs the game once under valgrind's memcheck: start-up, one game, exit.

Usage: python3 -m tools.checks.valgrind_run [BUILD_DIR]      (default: build)

The game from BUILD_DIR runs on a private Xvfb (tests/e2e/harness)
with its sound going to a file: the main menu, New Game, a few turns, ESC,
SPACE on the game-over box, SPACE on the high-score table, ESC in the menu.
memcheck's report goes to BUILD_DIR/valgrind/memcheck.xml. The summary lists
every error and leak by kind, with its size for a leak and the first frames
of its stack outside the C library's allocator. Exit status 1 when an error (invalid read, write or free,
use of uninitialised memory, bad system-call argument) has a frame in the
game's own code, else 0. Takes a minute or two: the game runs some 30 times
slower under memcheck.
"""

import os
import sys
import xml.etree.ElementTree as ElementTree

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
os.environ.setdefault("BRAMWICK_EXE", os.path.join(BUILD, "bramwick"))
os.environ.setdefault("BRAMWICK_DATA_FILE", os.path.join(BUILD, "Data", "bram.dat"))

from tests.e2e.harness.build import GAME  # noqa: E402  (needs the environment above)
from tests.e2e.harness.game_process import GameProcess  # noqa: E402

REPORT = os.path.join(BUILD, "valgrind")
SLOW = 300  # seconds to wait for anything under memcheck
OWN_SOURCE_DIRS = ("app", "audio", "diag", "game", "scores", "ttf", "ui")


def launcher(run):
    path = os.path.join(run.folder, "bin", "memcheck-game")
    with open(path, "w") as out:
        out.write("#!/bin/sh\nexec valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect "
                  "--track-origins=yes --num-callers=30 --xml=yes --xml-file='%s/memcheck.xml' '%s' \"$@\"\n"
                  % (REPORT, GAME))
    os.chmod(path, 0o755)
    return path


def play(run):
    menu = run.wait_for_screen(lambda s: s.count((255, 0, 0), (240, 194, 566, 332)) > 50, timeout=SLOW,
                               what="the main menu")
    run.key("Return")
    run.wait_for_screen(lambda s: s.raw != menu.raw, timeout=SLOW, what="the game")
    run.key("Left", "Up", delay_ms=800)
    run.key("Escape")
    run.key("space")
    run.wait_for_screen(lambda s: s.count((255, 205, 4), (0, 0, 640, 45)) > 100, timeout=SLOW,
                        what="the high-score screen")
    run.key("space")
    run.wait_for_screen(lambda s: s.count((255, 0, 0), (240, 194, 566, 332)) > 50, timeout=SLOW,
                        what="the main menu again")
    run.key("Escape")
    return run.wait_exit(timeout=SLOW)


def frames(error):
    for frame in error.iter("frame"):
        yield frame.findtext("obj", ""), frame.findtext("fn", "?"), frame.findtext("dir", "")


def in_our_code(error):
    for obj, _, source_dir in frames(error):
        if obj == GAME or (source_dir.startswith(ROOT) and
                           os.path.relpath(source_dir, ROOT).split(os.sep)[0] in OWN_SOURCE_DIRS):
            return True
    return False


def first_frames(error, count=4):
    names = ["%s (%s)" % (fn, os.path.basename(obj)) for obj, fn, _ in frames(error)
             if "vgpreload" not in obj and fn]
    return " < ".join(names[:count])


def summarise(xml_path):
    errors = ElementTree.parse(xml_path).getroot().findall("error")
    ours = []
    for error in errors:
        kind = error.findtext("kind")
        what = error.findtext("xwhat/text") or error.findtext("what") or ""
        print("  %s: %s\n      at %s" % (kind, what, first_frames(error)))
        if not kind.startswith("Leak_") and in_our_code(error):
            ours.append(error)
    if not errors:
        print("  none")
    return ours


def main():
    os.makedirs(REPORT, exist_ok=True)
    with GameProcess(args=["-debug"]) as run:
        run.start(program=launcher(run))
        code = play(run)
    print("game exit code under memcheck: %d" % code)
    print("memcheck errors and leaks:")
    ours = summarise(os.path.join(REPORT, "memcheck.xml"))
    if ours:
        print("%d error(s) with a frame in the game's code; see %s/memcheck.xml" % (len(ours), REPORT))
        return 1
    print("no memcheck error in the game's code; full report in %s/" % REPORT)
    return 0 if code == 0 else 1


if __name__ == "__main__":
    sys.exit(main())

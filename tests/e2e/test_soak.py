"""Many games, high-score and credits screens in one run of the real program:
it stays in its menu loop and its resident memory does not grow.

The C library's allocator keeps a freed block of a size it has seen before
on its heap instead of giving it back (its mmap threshold follows the largest
freed block), which shows as a one-time step of about one 640x480 canvas after
the second game. The game therefore runs with a fixed threshold, so that big
canvases go back to the system when freed and any growth that remains is
memory the program holds.

By default a short soak (10 games, 5 visits of each screen); with
BRAMWICK_SOAK_FULL=1 the full one (50 games, 20 visits of each). The memory
figures are printed so that a run can be compared with the last one.
"""

import os
import tempfile
import time
import unittest

from harness.build import GAME
from harness.game_process import GameProcess
from harness.waiting import Timeout, wait_until

FULL = os.environ.get("BRAMWICK_SOAK_FULL") == "1"
GAMES = 50 if FULL else 10
VISITS = 20 if FULL else 5
# The memory after the last game may exceed the memory after the first by
# this much: the allocator's own slack, not a leak of a game or a screen.
ALLOWED_GROWTH_KB = 200
AMBER = (255, 205, 4)
# Keys played in the games, in turn: turns, a pause and its end.
STEP_LINE = "GAME:PLANSZA:MOVE SNAKE:"
PAUSED_BOX = (170, 200, 470, 290)  # "Paused" in the big amber font
GAME_KEYS = [["Left", "Up"], ["Right", "Down", "Left"], ["p", "p", "Up"], ["Down"]]


def built_with_address_sanitizer():
    """AddressSanitizer keeps freed memory in quarantine, so its resident
    memory says nothing about leaks (LeakSanitizer checks those at exit)."""
    with open(GAME, "rb") as f:
        return b"__asan_init" in f.read()


def resident_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS for process %d" % pid)


class Soak(unittest.TestCase):
    def setUp(self):
        self.run = GameProcess(args=["-debug"])  # the log tells when a key was read
        self.run.env["MALLOC_MMAP_THRESHOLD_"] = str(128 * 1024)
        self.run.start()  # sound on: the theme loops the whole time
        self.addCleanup(self.run.close)
        self.menu = self.run.wait_for_screen(
            lambda s: s.count((255, 0, 0), (240, 194, 566, 332)) > 50, what="the main menu")

    def alive(self):
        if not self.run.running():
            raise AssertionError("the game left its menu loop (exit %s)" % self.run.process.returncode)
        return True

    def screen_where(self, predicate, what):
        self.alive()
        try:
            return self.run.wait_for_screen(lambda s: self.alive() and predicate(s), what=what)
        except Timeout:
            picture = os.path.join(tempfile.gettempdir(), "bramwick-soak-%d.png" % os.getpid())
            self.run.screenshot().save_png(picture)
            raise Timeout("timed out waiting for %s; the screen is in %s" % (what, picture))

    def back_at_menu(self, highlight_row):
        """The main menu with `highlight_row` highlighted (red), nothing else."""
        box = (240, 194 + 23 * highlight_row, 566, 194 + 23 * (highlight_row + 1))
        shot = self.screen_where(lambda s: s.count(AMBER, (0, 0, 640, 45)) == 0 and
                                 s.count((255, 0, 0), box) > 30 and
                                 s.count((100, 255, 100), (240, 194, 566, 332)) > 200,
                                 "the main menu, row %d highlighted" % highlight_row)
        self.run.settle()  # the menu empties the key buffer after it draws
        return shot

    def key_taken(self):
        """Waits until the game has read the key just sent: a turn empties the
        key buffer, so ESC and SPACE must not be sent before it is read. The
        game reads one key per step; two steps after the sending, it has."""
        steps = self.run.log().count(STEP_LINE)

        def read_or_over():
            log = self.alive() and self.run.log()
            return log.count(STEP_LINE) >= steps + 2 or "GAME_QUIT" in log[self.game_start:]
        wait_until(read_or_over, 20, "the game to read a key")

    def game_over(self):
        return "GAME_QUIT" in self.run.log()[self.game_start:]

    def play_game(self, number):
        # At speed 10 the snake reaches the wall in under a second, often
        # before the keys: a game over is as good an end as ESC.
        self.game_start = len(self.run.log())
        self.run.key("Return")
        self.screen_where(lambda s: s.raw != self.menu.raw, "the game")
        paused = False
        for name in GAME_KEYS[number % len(GAME_KEYS)]:
            self.run.key(name)
            if name != "p":
                self.key_taken()
            else:
                # The pause screen empties the key buffer when it opens, so
                # the next key waits for it. A snake that met the wall first
                # has ended the game, and the box drops the P.
                paused = not paused
                self.screen_where(lambda s: self.game_over() or (s.count(AMBER, PAUSED_BOX) > 500) == paused,
                                  "the pause screen %s" % ("up" if paused else "gone"))
                if self.game_over():
                    break
        self.run.key("Escape")
        # The game-over box, then the table, then the menu again. 0 points
        # only show the table; a snake that ran into a bottle on its own
        # earned a place and the player types a name first.
        self.run.key("space")
        end = self.run.wait_for_log(" place\n", after=self.game_start)
        points = int(self.run.log()[:end].rsplit("\n", 2)[-2].split()[-5])
        table_up = self.screen_where(lambda s: s.count(AMBER, (0, 0, 640, 45)) > 100, "the high-score screen")
        if points > 0:
            self.run.type_text("soak")
            self.run.key("Return")
            self.screen_where(lambda s: s.raw != table_up.raw and s.count(AMBER, (0, 70, 640, 420)) == 0,
                              "the table after the name")
        self.run.key("space")
        self.back_at_menu(0)

    def visit(self, screen_is_up, leave_key, row, ends_by_itself_after=None):
        """Opens the screen of `row` and leaves it with `leave_key`; a screen that
        ends by itself after so many seconds is left to end when the key could
        come too late (on a busy machine), where the menu would take it."""
        opened = time.monotonic()
        self.run.key("Return")
        self.screen_where(screen_is_up, "the screen of row %d" % row)
        if ends_by_itself_after is None or time.monotonic() - opened < ends_by_itself_after - 5:
            self.run.key(leave_key)
        self.back_at_menu(row)

    def test_games_and_screens_in_a_row(self):
        pid = self.run.process.pid
        self.play_game(0)
        after_first = resident_kb(pid)
        for number in range(1, GAMES):
            self.play_game(number)
        after_last = resident_kb(pid)

        self.run.key("Down")
        self.back_at_menu(1)
        for _ in range(VISITS):
            self.visit(lambda s: s.count(AMBER, (0, 0, 640, 45)) > 100, "space", 1)
        for row in (2, 3):
            self.run.key("Down")
            self.back_at_menu(row)
        for _ in range(VISITS):
            # The credits open with the green title; ESC ends them early.
            self.visit(lambda s: s.count((255, 0, 0), (240, 194, 566, 332)) < 30, "Escape", 3,
                       ends_by_itself_after=17)
        after_screens = resident_kb(pid)

        print("\nsoak (%s): %d games, %d visits each; VmRSS after the first game %d kB, after the last "
              "game %d kB (%+d kB), after the screens %d kB (%+d kB)" % (
                  "full" if FULL else "short", GAMES, VISITS, after_first, after_last,
                  after_last - after_first, after_screens, after_screens - after_last))
        self.run.key("Escape")
        self.assertEqual(self.run.wait_exit(), 0)
        if built_with_address_sanitizer():
            print("memory bound not checked: the game is built with AddressSanitizer")
            return
        self.assertLessEqual(after_last - after_first, ALLOWED_GROWTH_KB)
        self.assertLessEqual(after_screens - after_last, ALLOWED_GROWTH_KB)


if __name__ == "__main__":
    unittest.main()

"""An idle screen sleeps: nothing of the game's own wakes the process.

Counts every thread's context switches (/proc/PID/task/*/status) at the
silent main menu. The bound is generous, so that a busy machine cannot fail
it; a polling loop (a thread that looks every 50 ms, a timer that ticks with
nothing to time) comes to tens a second and does. bench/app/screen_cpu.py
measures every screen exactly.
"""

import unittest

from harness.game_process import GameProcess
from harness.measure import wakeups_per_second
from harness.screens import open_main_menu

BOUND = 10.0  # wake-ups a second
SECONDS = 5


class Wakeups(unittest.TestCase):
    def test_the_silent_idle_main_menu_hardly_wakes(self):
        with GameProcess(args=["-nosound"]) as run:
            open_main_menu(run)
            rate = wakeups_per_second(run.process.pid, SECONDS)
            self.assertLess(rate, BOUND, "the silent idle main menu woke %.0f times a second" % rate)


if __name__ == "__main__":
    unittest.main()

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
from harness.screens import (CREDITS_GREEN, game_over_box_shown, move_highlight_to, open_main_menu, paused_shown,
                             press_and_wait)

BOUND = 10.0  # wake-ups a second
SECONDS = 5
# The credits redraw 90 times a second; a tick that woke a timer thread and
# then the screen would come to 180 and more.
CREDITS_BOUND = 140.0
CREDITS_SECONDS = 4  # of their 17 s


class Wakeups(unittest.TestCase):
    def test_the_silent_idle_main_menu_hardly_wakes(self):
        with GameProcess(args=["-nosound"]) as run:
            open_main_menu(run)
            rate = wakeups_per_second(run.process.pid, SECONDS)
            self.assertLess(rate, BOUND, "the silent idle main menu woke %.0f times a second" % rate)

    def test_a_silent_paused_game_and_its_game_over_box_hardly_wake(self):
        """At speed 10 the game's timer ticks 15 times a second: left running under the pause
        screen or the game-over box, it would wake the process 30 times a second."""
        with GameProcess(args=["-nosound", "-debug"]) as run:
            open_main_menu(run)
            run.key("Return")
            run.wait_for_log("GAME:FRAME: Doing Frame 1\n")
            run.key("p")
            run.wait_for_screen(paused_shown, what="the pause screen")
            rate = wakeups_per_second(run.process.pid, SECONDS)
            self.assertLess(rate, BOUND, "the paused game woke %.0f times a second" % rate)
            run.key("p")
            run.key("Escape")
            run.wait_for_screen(game_over_box_shown, what="the game-over box")
            rate = wakeups_per_second(run.process.pid, SECONDS)
            self.assertLess(rate, BOUND, "the game-over box woke %.0f times a second" % rate)

    def test_the_silent_credits_wake_once_a_redraw(self):
        with GameProcess(args=["-nosound"]) as run:
            open_main_menu(run)
            move_highlight_to(run, 3)
            press_and_wait(run, "Return", lambda s: s.count(CREDITS_GREEN, (0, 0, 640, 480)) > 200, "the credits")
            rate = wakeups_per_second(run.process.pid, CREDITS_SECONDS)
            self.assertLess(rate, CREDITS_BOUND, "the credits woke %.0f times a second" % rate)


if __name__ == "__main__":
    unittest.main()

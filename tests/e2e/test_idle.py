"""A screen with nothing to do sleeps: the game idles like a desktop program.

The bound is generous (a quarter of a core) so that a busy machine cannot
fail it; a screen that polls without pause takes a whole core and does.
bench/app/screen_cpu.py measures every screen exactly.
"""

import unittest

from harness.game_process import GameProcess
from harness.measure import cpu_share
from harness.screens import move_highlight_to, open_main_menu, paused_shown, set_speed

BOUND = 25.0  # percent of one core
SECONDS = 5


class IdleScreens(unittest.TestCase):
    def test_the_idle_main_menu_and_the_pause_screen_sleep(self):
        with GameProcess(args=["-debug"]) as run:
            open_main_menu(run)
            menu = cpu_share(run.process.pid, SECONDS)
            self.assertLess(menu, BOUND, "the idle main menu took %.0f%% of a core" % menu)

            # Speed 2 leaves the snake seconds before the wall: time enough to pause.
            set_speed(run, 2)
            move_highlight_to(run, 0)
            run.key("Return")
            run.wait_for_log("GAME:FRAME: Doing Frame 1\n")
            run.key("p")
            run.wait_for_screen(paused_shown, what="the pause screen")
            paused = cpu_share(run.process.pid, SECONDS)
            self.assertLess(paused, BOUND, "the pause screen took %.0f%% of a core" % paused)
            self.assertNotIn("Snake dies", run.log())


if __name__ == "__main__":
    unittest.main()

"""A program stopped mid-game (Ctrl-Z, a debugger, a suspended laptop) comes back
paused, the steps it missed dropped rather than played out unseen at once."""

import signal
import time
import unittest

from harness.game_process import GameProcess
from harness.screens import move_highlight_to, open_main_menu, paused_shown, set_speed
from test_game import frames

STOPPED_SECONDS = 3  # three steps' worth at speed 1: more than a second's


class Stall(unittest.TestCase):
    def test_a_stopped_game_comes_back_paused_and_misses_no_step_unseen(self):
        with GameProcess(args=["-debug"]) as run:
            open_main_menu(run)
            # Speed 1: a step a second, twelve seconds from the start to the wall.
            set_speed(run, 1)
            move_highlight_to(run, 0)
            run.key("Return")
            run.wait_for_log("GAME:FRAME: Doing Frame 2\n")
            run.process.send_signal(signal.SIGSTOP)
            try:
                stopped_at = frames(run.log())[-1]
                time.sleep(STOPPED_SECONDS)  # the stop itself is what is tested
            finally:
                run.process.send_signal(signal.SIGCONT)
            run.wait_for_log("GAME:STALL: ")
            run.wait_for_screen(paused_shown, what="the pause screen after the stop")
            # At most the step that was due as the stop began; the rest are dropped.
            self.assertLessEqual(frames(run.log())[-1], stopped_at + 1)

            run.key("p")
            resumed_at = frames(run.log())[-1]
            run.wait_for_log("GAME:FRAME: Doing Frame %d\n" % (resumed_at + 1))
            self.assertFalse(paused_shown(run.screenshot()))
            self.assertNotIn("Snake dies", run.log())


if __name__ == "__main__":
    unittest.main()

"""A stop of the program (Ctrl-Z, a debugger) that falls while the display
is switched between the full screen and a window: the switch's own time is
no stall, but a stop that outlasts it is, and the game comes back paused."""

import random
import signal
import subprocess
import time
import unittest

from harness.game_process import GameProcess
from harness.screens import move_highlight_to, open_main_menu, paused_shown, set_speed

STOPPED_SECONDS = 3
SWITCHES = 60
SWITCH_GAP_MS = 10
SEEDS = (35, 7, 2027)


class StopDuringSwitches(unittest.TestCase):
    def stop_during_a_storm_of_switches(self, seed):
        chance = random.Random(seed)
        with GameProcess(args=["-debug"]) as run:
            open_main_menu(run)
            set_speed(run, 1)  # a step a second: three seconds stopped are three steps missed
            move_highlight_to(run, 0)
            run.key("Return")
            run.wait_for_log("GAME:FRAME: Doing Frame 2\n")
            storm_at = len(run.log())
            storm = subprocess.Popen(["xdotool", "key", "--delay", str(SWITCH_GAP_MS)] + ["F11"] * SWITCHES,
                                     env=run.env)
            try:
                run.wait_for_log("GRAPHICS:Display switched to ", after=storm_at)
                # A moment within the storm, while switches follow one another.
                time.sleep(chance.uniform(0.0, 0.4))
                run.process.send_signal(signal.SIGSTOP)
                try:
                    switches_before = run.log().count("GRAPHICS:Display switched to ", storm_at)
                    time.sleep(STOPPED_SECONDS)  # the stop itself is what is tested
                finally:
                    run.process.send_signal(signal.SIGCONT)
            finally:
                storm.wait()
            self.assertLess(switches_before, SWITCHES, "the storm was over before the stop")
            run.wait_for_log("GAME:STALL: ", after=storm_at)
            run.wait_for_screen(paused_shown, what="the pause screen after the stop")

    def test_a_stop_during_switches_is_a_stall(self):
        for seed in SEEDS:
            with self.subTest(seed=seed):
                self.stop_during_a_storm_of_switches(seed)


if __name__ == "__main__":
    unittest.main()

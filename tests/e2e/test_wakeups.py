"""An idle screen sleeps: nothing of the game's own wakes the process.

Counts every thread's context switches (/proc/PID/task/*/status) at the
silent main menu. The bound is generous, so that a busy machine cannot fail
it; a polling loop (a thread that looks every 50 ms, a timer that ticks with
nothing to time) comes to tens a second and does. bench/app/screen_cpu.py
measures every screen exactly.
"""

import glob
import time
import unittest

from game_harness import GameRun, open_main_menu

BOUND = 10.0  # wake-ups a second
SECONDS = 5


def context_switches(pid):
    """Every thread's voluntary and involuntary context switches so far."""
    total = 0
    for status in glob.glob("/proc/%d/task/*/status" % pid):
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass  # a thread that ended meanwhile
    return total


def wakeups_per_second(pid, seconds):
    before, start = context_switches(pid), time.monotonic()
    time.sleep(seconds)  # a stretch of wall time is what is measured
    return (context_switches(pid) - before) / (time.monotonic() - start)


class Wakeups(unittest.TestCase):
    def test_the_silent_idle_main_menu_hardly_wakes(self):
        with GameRun(args=["-nosound"]) as run:
            open_main_menu(run)
            rate = wakeups_per_second(run.process.pid, SECONDS)
            self.assertLess(rate, BOUND, "the silent idle main menu woke %.0f times a second" % rate)


if __name__ == "__main__":
    unittest.main()

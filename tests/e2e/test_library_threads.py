"""The library's own background thread instead of the game's (BRAMWICK_LIBRARY_THREADS=1)."""

import unittest

from harness.game_process import GameProcess
from harness.play import leave_game_over
from harness.screens import game_over_box_shown, open_main_menu

HATCH_LINE = "SYSTEM:Library threads: the library's own (BRAMWICK_LIBRARY_THREADS=1)\n"


class LibraryThreads(unittest.TestCase):
    def play_to_the_wall(self, run):
        open_main_menu(run)
        run.key("Return")
        run.wait_for_log("GAME:PLANSZA: Snake dies!")
        run.wait_for_screen(game_over_box_shown, what="the game-over box")
        leave_game_over(run)
        run.key("Escape")
        self.assertEqual(run.wait_exit(), 0)
        return run.log()

    def test_the_escape_hatch_plays_a_whole_game_with_sound_and_says_so_once(self):
        with GameProcess(args=["-debug"]) as run:
            run.env["BRAMWICK_LIBRARY_THREADS"] = "1"
            log = self.play_to_the_wall(run)
            self.assertEqual(log.count(HATCH_LINE), 1)

    def test_a_normal_session_logs_nothing_of_the_threads(self):
        with GameProcess(args=["-nosound", "-debug"]) as run:
            log = self.play_to_the_wall(run)
            self.assertNotIn("SYSTEM:Library threads", log)


if __name__ == "__main__":
    unittest.main()

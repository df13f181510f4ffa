"""SIGTERM, SIGINT and SIGHUP: the game leaves as its close button makes it
leave (a name being typed is kept and saved, the log gets its finish banner)
and then ends by the signal itself, at the moments where the library's own
handler used to hang or dump core: during start-up and loading, in a game, in
the credits and in name entry.
"""

import os
import random
import signal
import tempfile
import shutil
import time
import unittest

from harness.files import build_datafile, decode_highscores, write_silent_tune
from harness.game_process import GameProcess, signal_ending_problems
from harness.play import reach_name_entry
from harness.screens import AMBER, open_main_menu
from test_close_button import NAME_BOX, credits, slow_game

QUIT_SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)


def setUpModule():
    # A game keeps ignoring a signal it was started with ignored (nohup, a
    # shell's background job): the games started here inherit the default.
    for number in QUIT_SIGNALS:
        signal.signal(number, signal.SIG_DFL)
LOADED = "DATAFILE:All objects loaded OK!\n"


def lines_before_finish(log):
    """The log's lines before its finish banner."""
    return log.split("\n")[:-4]


class SignalDuringStartUp(unittest.TestCase):
    def test_a_signal_at_a_random_moment_of_start_up_ends_cleanly(self):
        chance = random.Random(24)  # seeded: the same moments on every run
        for attempt in range(9):
            number = QUIT_SIGNALS[attempt % 3]
            delay = chance.uniform(0.0, 0.4)
            with self.subTest(signal=number.name, delay="%.3f s" % delay), \
                    GameProcess(args=["-nosound", "-debug"]) as run:
                run.start()
                time.sleep(delay)  # the moment under test, not a wait for the game
                run.process.send_signal(number)
                self.assertEqual(signal_ending_problems(run, number), [])
                log = run.log()
                # Once loading had finished the main menu left as "Exit Game" does.
                if LOADED in log:
                    self.assertEqual(lines_before_finish(log)[-1], "GAME: Quit!")

    def test_a_signal_while_loading_lets_loading_end_then_leaves_as_the_close_button_does(self):
        folder = tempfile.mkdtemp(prefix="bramwick-signals-")
        try:
            # Decoding a 14-minute tune keeps "Loading" up for a second or more.
            tune = write_silent_tune(os.path.join(folder, "tune.mp3"), 14)
            data_file = build_datafile(os.path.join(folder, "bram.dat"), "--replace-entry", "5", tune)
            with GameProcess(args=["-debug"], data_file=data_file) as run:
                run.start()
                run.wait_for_log("GRAPHICS:Graphics mode initialization OK!\n")
                run.process.send_signal(signal.SIGTERM)
                sent_while_loading = LOADED not in run.log()
                self.assertEqual(signal_ending_problems(run, signal.SIGTERM), [])
                self.assertTrue(sent_while_loading, "loading was over before the signal was sent")
                self.assertEqual(lines_before_finish(run.log())[-3:],
                                 ["INIT:SOUND:Sample loaded OK: SND_MAIN_THEME", LOADED.strip(), "GAME: Quit!"])
        finally:
            shutil.rmtree(folder, ignore_errors=True)


class SignalOnAScreen(unittest.TestCase):
    # Each screen meets each signal; one test a screen, so that they run side by side.
    def test_each_signal_on_the_main_menu_leaves_as_exit_game_and_ends_by_the_signal(self):
        self.check_each_signal("main menu", lambda run: None)

    def test_each_signal_in_the_credits_leaves_as_exit_game_and_ends_by_the_signal(self):
        self.check_each_signal("credits", credits)

    def test_each_signal_in_a_running_game_leaves_as_exit_game_and_ends_by_the_signal(self):
        self.check_each_signal("running game", slow_game)

    def check_each_signal(self, name, reach):
        for number in QUIT_SIGNALS:
            with self.subTest(screen=name, signal=number.name), GameProcess(args=["-nosound", "-debug"]) as run:
                open_main_menu(run)
                reach(run)
                run.process.send_signal(number)
                self.assertEqual(signal_ending_problems(run, number, timeout=10), [])
                log = run.log()
                self.assertEqual(lines_before_finish(log)[-1], "GAME: Quit!")
                # A game cut short is given up: no step after it, no high score.
                self.assertNotIn("GAME:HIGHSCORE:", log)
                self.assertFalse(os.path.exists(os.path.join(run.data, "BramHS.dat")))

    def test_a_signal_during_name_entry_keeps_and_saves_the_name_typed_so_far(self):
        with GameProcess(args=["-nosound", "-debug"]) as run:
            open_main_menu(run)
            points, place, bonuses = reach_name_entry(run)
            self.assertEqual((points, place), (2 * bonuses, 0))
            run.type_text("Ada")
            run.wait_for_screen(lambda s: s.count_shade(AMBER, NAME_BOX) > 150, what="the typed name")
            run.process.send_signal(signal.SIGHUP)
            self.assertEqual(signal_ending_problems(run, signal.SIGHUP, timeout=10), [])
            self.assertIn("HIGHSCORE:DRAW: Saving File: HS_FILE_OK\n", run.log())
            self.assertEqual(lines_before_finish(run.log())[-1], "GAME: Quit!")
            entries = decode_highscores(os.path.join(run.data, "BramHS.dat"))
            self.assertEqual(entries[0], ("Ada", 2 * bonuses))
            self.assertEqual(len(entries), 10)


if __name__ == "__main__":
    unittest.main()

"""The close button of the game's window, from every screen.

A window manager closes a window by sending it WM_DELETE_WINDOW; the test
sends the same message (x_window.send_close).
"""

import os
import unittest

from harness import x_window
from harness.files import decode_highscores
from harness.game_process import GameProcess
from harness.play import reach_name_entry
from harness.screens import (AMBER, CREDITS_GREEN, OPTIONS_X, OPTIONS_Y, RED, WHITE, game_over_box_shown,
                             highscore_table_shown, move_highlight_to, open_main_menu, paused_shown, press_and_wait,
                             set_speed)

RULE = "-" * 36
NAME_BOX = (80, 50, 400, 93)  # the first row's name column of the high-score table


def close_window(run):
    x_window.send_close(run.env["DISPLAY"], x_window.game_window(run.env))


def assert_ended_as_exit_game(test, run):
    """Exit code 0 and a log that ends as "Exit Game" ends it: the quit line, then the finish banner.

    The exit must come promptly: the credits would end by themselves after 17 s."""
    test.assertEqual(run.wait_exit(timeout=10), 0)
    lines = run.log().split("\n")
    test.assertEqual(lines[-5], "GAME: Quit!")
    test.assertEqual(lines[-4], RULE)
    test.assertTrue(lines[-3].startswith("Session finished: "), lines[-3])
    test.assertEqual(lines[-2:], [RULE, ""])
    test.assertEqual(run.log().count("GAME: Quit!"), 1)


# -- how to reach each screen from the main menu -----------------------------

def options_menu(run):
    move_highlight_to(run, 2)
    press_and_wait(run, "Right", lambda s: s.count_shade(RED, (OPTIONS_X, OPTIONS_Y, OPTIONS_X + 20,
                                                                 OPTIONS_Y + 23)) > 10, "the options menu")


def speed_editor(run):
    options_menu(run)
    press_and_wait(run, "Return", lambda s: s.count(WHITE, (OPTIONS_X, OPTIONS_Y, OPTIONS_X + 186,
                                                            OPTIONS_Y + 23)) > 100, "the speed editor")


def credits(run):
    move_highlight_to(run, 3)
    press_and_wait(run, "Return", lambda s: s.count(CREDITS_GREEN, (0, 0, 640, 480)) > 100, "the credits")


def slow_game(run):
    """A game at speed 1 (one step a second, eleven to the wall), so that it is still running when the
    window closes, even on a busy machine."""
    set_speed(run, 1)
    move_highlight_to(run, 0)
    run.key("Return")
    run.wait_for_log("GAME:FRAME: Doing Frame 2\n")


def paused_game(run):
    slow_game(run)
    press_and_wait(run, "p", paused_shown, "the pause screen")


def game_over_box(run):
    run.key("Return")  # speed 10: up into the wall within a second
    run.wait_for_log("GAME:PLANSZA: Snake dies!")
    run.wait_for_screen(game_over_box_shown, what="the game-over box")


def highscore_table(run):
    move_highlight_to(run, 1)
    press_and_wait(run, "Return", highscore_table_shown, "the high-score table")


class CloseButton(unittest.TestCase):
    # Every screen, in two tests that run side by side.
    def test_the_close_button_ends_the_program_from_every_menu_and_the_credits(self):
        self.check_closing([("main menu", lambda run: None), ("options menu", options_menu),
                            ("speed editor", speed_editor), ("credits", credits)])

    def test_the_close_button_ends_the_program_from_every_screen_of_a_game(self):
        self.check_closing([("running game", slow_game), ("paused game", paused_game),
                            ("game-over box", game_over_box), ("high-score table", highscore_table)])

    def check_closing(self, screens):
        for name, reach in screens:
            with self.subTest(screen=name), GameProcess(args=["-nosound", "-debug"]) as run:
                open_main_menu(run)
                reach(run)
                close_window(run)
                assert_ended_as_exit_game(self, run)
                log = run.log()
                # A game cut short by the close is abandoned: no step after it, no high score.
                self.assertNotIn("GAME:HIGHSCORE:", log)
                self.assertFalse(os.path.exists(os.path.join(run.data, "BramHS.dat")))
                if name == "running game":
                    self.assertNotIn("Snake dies!", log)

    def test_closing_during_name_entry_keeps_the_name_typed_so_far(self):
        with GameProcess(args=["-nosound", "-debug"]) as run:
            open_main_menu(run)
            points, place, bonuses = reach_name_entry(run)
            self.assertEqual((points, place), (2 * bonuses, 0))
            run.type_text("Ada")
            run.wait_for_screen(lambda s: s.count_shade(AMBER, NAME_BOX) > 150, what="the typed name")
            close_window(run)
            assert_ended_as_exit_game(self, run)
            self.assertIn("HIGHSCORE:DRAW: Saving File: HS_FILE_OK\n", run.log())
            entries = decode_highscores(os.path.join(run.data, "BramHS.dat"))
            self.assertEqual(entries[0], ("Ada", 2 * bonuses))
            self.assertEqual(len(entries), 10)


if __name__ == "__main__":
    unittest.main()

"""The main menu, the options submenu and the credits of the real program."""

import re
import time
import unittest

from harness.game_process import GameProcess
from harness.screens import (CREDITS_GREEN, MENU_GREEN, MENU_X, OPTIONS_X, OPTIONS_Y, RED, highscore_table_shown,
                             main_menu_shown, menu_row_box, move_highlight_to, open_main_menu, press_and_wait,
                             set_speed)

RULE = "-" * 36


def frames_in(log):
    return len(re.findall(r"^GAME:FRAME: Doing Frame \d+$", log, re.M))


class MainMenuPicture(unittest.TestCase):
    def test_highlighted_row_is_red_with_its_star_and_the_others_light_green(self):
        with GameProcess(args=["-nosound"]) as run:
            shot = open_main_menu(run)
            star = (MENU_X, 194, MENU_X + 20, 217)
            self.assertGreater(shot.count_shade(RED, star), 10)
            self.assertEqual(shot.count_shade(MENU_GREEN, star), 0)
            self.assertGreater(shot.count(RED, (266, 194, 400, 217)), 100)
            for row in range(1, 5):
                with self.subTest(row=row):
                    self.assertEqual(shot.count(RED, menu_row_box(row)), 0)
                    self.assertEqual(shot.count_shade(MENU_GREEN, menu_row_box(row, MENU_X, MENU_X + 20)), 0)
                    self.assertGreater(shot.count(MENU_GREEN, menu_row_box(row, 266, 360)), 100)
            # The submenu marker ">" after "Options" only, at canvas x 130.
            marker = (370, 240, 390, 263)
            self.assertGreater(shot.count(MENU_GREEN, marker), 10)
            for row in (0, 1, 3, 4):
                self.assertEqual(shot.count(MENU_GREEN, menu_row_box(row, 380, 566)), 0)
            # Nothing outside the menu's rectangle.
            self.assertEqual(shot.bounds(MENU_GREEN, tolerance=40)[0] >= MENU_X, True)
            left, top, right, bottom = shot.bounds(RED, tolerance=40)
            self.assertGreaterEqual(left, MENU_X)
            self.assertGreaterEqual(top, 194)
            self.assertLess(bottom, 217)
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)


class MenuTour(unittest.TestCase):
    def test_options_credits_and_exit_game(self):
        with GameProcess(args=["-nosound", "-debug"]) as run:
            open_main_menu(run)
            set_speed(run, 2)
            # The closed submenu leaves its rectangle black; the main menu stays.
            shot = run.screenshot()
            self.assertEqual(shot.count(MENU_GREEN, (OPTIONS_X, OPTIONS_Y, OPTIONS_X + 186, OPTIONS_Y + 69)), 0)
            self.assertTrue(main_menu_shown(shot, 2))

            # The new speed sets the next game's pace: 3 steps a second, not 15.
            move_highlight_to(run, 0)
            started = time.monotonic()
            run.key("Return")
            run.wait_for_log("GAME:FRAME: Doing Frame 4\n")
            frames = frames_in(run.log())
            elapsed = time.monotonic() - started
            self.assertLessEqual(frames, 3 * elapsed + 2, "%d steps in %.2f s" % (frames, elapsed))
            run.key("Escape")
            run.wait_for_log("GAME:PLANSZA:MOVE SNAKE: GAME_QUIT")
            run.key("space")
            run.wait_for_screen(highscore_table_shown, what="the high-score table")
            press_and_wait(run, "space", main_menu_shown, "the main menu after the game")

            move_highlight_to(run, 3)
            press_and_wait(run, "Return", lambda s: s.count(CREDITS_GREEN, (0, 300, 640, 480)) > 100,
                           "the credits title scrolling in")
            credits_start = time.monotonic()
            press_and_wait(run, "Escape", lambda s: main_menu_shown(s, 3), "the main menu after the credits")
            self.assertLess(time.monotonic() - credits_start, 15, "ESC did not end the credits early")

            move_highlight_to(run, 4)
            self.assertNotIn("GAME: Quit!", run.log())
            run.key("Return")
            self.assertEqual(run.wait_exit(), 0)
            lines = run.log().split("\n")
            self.assertEqual(lines[-5], "GAME: Quit!")
            self.assertEqual(lines[-4], RULE)
            self.assertTrue(lines[-3].startswith("Session finished: "))
            self.assertEqual(lines[-2:], [RULE, ""])

    def test_escape_leaves_the_program_without_running_the_highlighted_row(self):
        with GameProcess(args=["-nosound", "-debug"]) as run:
            open_main_menu(run)
            move_highlight_to(run, 4)
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)
            log = run.log()
            self.assertNotIn("GAME: Quit!", log)
            self.assertTrue(log.split("\n")[-3].startswith("Session finished: "))

    def test_up_from_the_first_row_wraps_to_the_last(self):
        with GameProcess(args=["-nosound"]) as run:
            open_main_menu(run)
            press_and_wait(run, "Up", lambda s: main_menu_shown(s, 4), "Exit Game highlighted")
            press_and_wait(run, "Down", lambda s: main_menu_shown(s, 0), "New Game highlighted")
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)

    def test_characters_outside_the_keymap_change_nothing(self):
        # xdotool maps such a character onto a spare key for a moment, so the
        # library reads the keyboard mapping again (and, under the sanitizers,
        # must not be reported for Xlib's leak there).
        with GameProcess(args=["-nosound"]) as run:
            open_main_menu(run)
            run.type_text("\u2713\u0175")
            press_and_wait(run, "Down", lambda s: main_menu_shown(s, 1), "Highscores highlighted")
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()

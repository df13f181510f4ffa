"""The picture on a screen larger than 640x480: enlarged by a whole factor, centred, black around it.

Every screenshot on the large screen is checked to be the game's 640x480 picture
exactly enlarged at its place (the harness fails on anything else); the pictures
of a tour of the screens are then compared with those of the same tour on a
640x480 screen.
"""

import unittest

from game_harness import (OPTIONS_X, OPTIONS_Y, PAUSE_YELLOW, RED, GameRun, game_over_box_shown,
                          highscore_table_shown, leave_game_over, main_menu_shown, move_highlight_to,
                          open_main_menu, press_and_wait, region, set_speed)
from test_game import paused_shown

OPTIONS_BOX = (OPTIONS_X, OPTIONS_Y, OPTIONS_X + 186, OPTIONS_Y + 46)
LARGE = (1600, 1200)
# The walls that no snake, bottle or score reaches: the bottom row and both sides.
WALLS = ((0, 460, 640, 480), (0, 20, 20, 460), (620, 20, 640, 460))
PAUSE_ICON = (30, 30, 50, 50)


def options_shown(shot):
    return shot.count_shade(RED, (OPTIONS_X, OPTIONS_Y, OPTIONS_X + 20, OPTIONS_Y + 23)) > 10


def board_shown(shot):
    return all(shot.count((0, 0, 0), box) < 100 for box in WALLS)


def tour(run):
    """The screens of one visit to every menu and one short game, paused once; ends with the program closed."""
    seen = {"menu": open_main_menu(run)}
    move_highlight_to(run, 2)
    seen["options"] = press_and_wait(run, "Right", options_shown, "the options menu")
    press_and_wait(run, "Escape", lambda s: main_menu_shown(s, 2) and s.count(RED, OPTIONS_BOX) == 0,
                   "the options menu closed")
    move_highlight_to(run, 1)
    seen["table"] = press_and_wait(run, "Return", highscore_table_shown, "the high-score table")
    press_and_wait(run, "space", lambda s: main_menu_shown(s, 1), "the main menu after the table")
    set_speed(run, 2)  # three steps a second: the keys reach the snake long before the wall does
    move_highlight_to(run, 0)
    run.key("Return")
    run.wait_for_log("GAME:FRAME: Doing Frame 2\n")
    run.key("Left")  # away from the wall ahead; a taken turn empties the key buffer
    run.wait_for_log("GAME:PLANSZA: SnakeVector: LEFT")
    run.key("p")
    seen["paused"] = run.wait_for_screen(lambda s: paused_shown(s) and board_shown(s), what="the pause screen")
    run.key("p")
    run.key("Escape")
    run.wait_for_log("GAME:PLANSZA:MOVE SNAKE: GAME_QUIT")
    seen["game over"] = run.wait_for_screen(game_over_box_shown, what="the game-over box")
    seen["bottles"] = run.log().count("GAME:PLANSZA: Snake takes bonus!")
    leave_game_over(run)
    run.key("Escape")
    assert run.wait_exit() == 0
    return seen


class LargeScreen(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with GameRun(args=["-nosound", "-debug"]) as run:
            cls.reference = tour(run)

    def assert_same_screens(self, seen):
        # Screens that look the same every time, pixel for pixel.
        for name in ("menu", "options", "table"):
            with self.subTest(screen=name):
                self.assertEqual(seen[name].raw, self.reference[name].raw)
        # The board's own parts; the snake and the bottle differ from game to game.
        for box in WALLS:
            self.assertEqual(region(seen["paused"], box), region(self.reference["paused"], box))
        self.assertEqual(region(seen["paused"], PAUSE_ICON), region(self.reference["paused"], PAUSE_ICON))
        self.assertEqual(seen["paused"].bounds(PAUSE_YELLOW, tolerance=20),
                         self.reference["paused"].bounds(PAUSE_YELLOW, tolerance=20))
        # The box is opaque: inside its text's bounds it is the same for the same score.
        if seen["bottles"] == self.reference["bottles"]:
            box = self.reference["game over"].bounds(RED, tolerance=40)
            box = (box[0], box[1], box[2] + 1, box[3] + 1)
            self.assertEqual(region(seen["game over"], box), region(self.reference["game over"], box))

    def test_full_screen_shows_the_picture_twice_as_large_in_the_middle(self):
        with GameRun(args=["-nosound", "-debug"], screen=LARGE, picture=(2, 160, 120, False)) as run:
            seen = tour(run)
            self.assertEqual(run.log().count("GRAPHICS:Graphics mode initialization OK!\n"), 1)
        self.assert_same_screens(seen)

    def test_a_window_twice_as_large_fits_nine_tenths_of_the_screen(self):
        with GameRun(args=["-nosound", "-debug", "-window"], screen=LARGE, picture=(2, 0, 0, True)) as run:
            seen = tour(run)
        self.assert_same_screens(seen)

    def test_scale_fixes_the_factor_up_to_what_fits(self):
        cases = [(["-scale", "1"], (1, 480, 360, False)),
                 (["-scale", "3"], (2, 160, 120, False)),
                 (["-scale", "7"], (2, 160, 120, False)),
                 (["-window", "-scale", "1"], (1, 0, 0, True))]
        for args, picture in cases:
            with self.subTest(args=args), GameRun(args=["-nosound"] + args, screen=LARGE,
                                                  picture=picture) as run:
                self.assertEqual(open_main_menu(run).raw, self.reference["menu"].raw)
                run.key("Escape")
                self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()

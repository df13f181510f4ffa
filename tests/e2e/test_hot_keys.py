"""Keys that mean the same on every screen: keypad Enter acts as Enter."""

import os
import unittest

from game_harness import (AMBER, CREDITS_GREEN, OPTIONS_X, OPTIONS_Y, RED, WHITE, GameRun, decode_highscores,
                          highscore_table_shown, main_menu_shown, move_highlight_to, open_main_menu,
                          press_and_wait, reach_name_entry)

NAME_BOX = (80, 50, 400, 93)  # the first row's name column of the high-score table
SPEED_ROW = (OPTIONS_X, OPTIONS_Y, OPTIONS_X + 186, OPTIONS_Y + 23)


def options_menu_shown(shot):
    return shot.count_shade(RED, (OPTIONS_X, OPTIONS_Y, OPTIONS_X + 20, OPTIONS_Y + 23)) > 10


def speed_editor_shown(shot):
    return shot.count(WHITE, SPEED_ROW) > 100


class KeypadEnter(unittest.TestCase):
    def test_keypad_enter_opens_rows_and_ends_the_speed_editor(self):
        with GameRun(args=["-nosound", "-debug"]) as run:
            open_main_menu(run)
            move_highlight_to(run, 3)
            press_and_wait(run, "KP_Enter", lambda s: s.count(CREDITS_GREEN, (0, 0, 640, 480)) > 100,
                           "the credits")
            press_and_wait(run, "Escape", lambda s: main_menu_shown(s, 3), "the main menu after the credits")
            move_highlight_to(run, 2)
            press_and_wait(run, "KP_Enter", options_menu_shown, "the options menu")
            press_and_wait(run, "KP_Enter", speed_editor_shown, "the speed editor")
            press_and_wait(run, "KP_Enter", lambda s: not speed_editor_shown(s) and options_menu_shown(s),
                           "the options menu after the editor")
            run.key("Escape")
            run.wait_for_screen(lambda s: main_menu_shown(s, 2), what="the main menu after the options")
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)

    def test_keypad_enter_ends_the_name(self):
        with GameRun(args=["-nosound", "-debug"]) as run:
            open_main_menu(run)
            points, place, _ = reach_name_entry(run)
            self.assertEqual(place, 0)
            run.type_text("Ada")
            run.wait_for_screen(lambda s: s.count_shade(AMBER, NAME_BOX) > 150, what="the typed name")
            run.key("KP_Enter")
            run.wait_for_log("HIGHSCORE:DRAW: Saving File: HS_FILE_OK\n")
            entries = decode_highscores(os.path.join(run.data, "BramHS.dat"))
            self.assertEqual(entries[0], ("Ada", points))
            press_and_wait(run, "space", main_menu_shown, "the main menu after the table")
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()

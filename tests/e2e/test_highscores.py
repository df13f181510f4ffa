"""The high-score screen of the real program, its name entry and its file."""

import os
import unittest

from fault_helpers import table_file_bytes
from game_harness import (AMBER, HIGHSCORE_PITCH, HIGHSCORE_ROW_Y, RED, GameRun, decode_highscores,
                          game_over_box_shown, highscore_table_shown, leave_game_over, main_menu_shown,
                          move_highlight_to, open_main_menu, passed_to_highscores, press_and_wait,
                          reach_name_entry, region)

NAME_BOX = (80, HIGHSCORE_ROW_Y, 400, HIGHSCORE_ROW_Y + HIGHSCORE_PITCH)  # row 1's name column


def table_file(run):
    return os.path.join(run.data, "BramHS.dat")


class TableWithoutEntry(unittest.TestCase):
    def test_zero_points_show_the_table_without_name_entry(self):
        # ESC before the first step: one step is still made, so a bottle right
        # above the start could score; such a game is played again.
        for _attempt in range(3):
            with GameRun(args=["-nosound", "-debug"]) as run:
                open_main_menu(run)
                run.key("Return", "Escape")
                run.wait_for_screen(game_over_box_shown, what="the game-over box")
                if "Snake takes bonus!" in run.log():
                    continue
                start = len(run.log())
                run.key("space")
                self.assertEqual(passed_to_highscores(run, after=start), (0, 0))
                shot = run.wait_for_screen(highscore_table_shown, what="the high-score table")
                self.assertEqual(shot.count_shade(AMBER, NAME_BOX), 0)  # no name being typed
                self.assertFalse(os.path.exists(table_file(run)))
                self.assertIn("HIGHSCORE:DRAW: Loading File: HS_FILE_NOT_FOUND", run.log())
                self.assertNotIn("Saving File", run.log())
                press_and_wait(run, "space", main_menu_shown, "the main menu")
                run.key("Escape")
                self.assertEqual(run.wait_exit(), 0)
                return
        self.fail("three games in a row took the bottle on their only step")

    def test_highscores_row_shows_the_table_until_space(self):
        with GameRun(args=["-nosound", "-debug"]) as run:
            open_main_menu(run)
            move_highlight_to(run, 1)
            press_and_wait(run, "Return", highscore_table_shown, "the high-score table")
            # Keys other than SPACE are dropped: had ESC left the table, the
            # menu would take RETURN as "Highscores" again or ESC as quitting.
            run.key("Escape", "Return", "Down", "Return")
            self.assertTrue(highscore_table_shown(run.screenshot()))
            press_and_wait(run, "space", lambda s: main_menu_shown(s, 1), "the main menu")
            self.assertTrue(run.running())
            self.assertEqual(run.log().count("HIGHSCORE:DRAW: Loading File:"), 1)
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)


def name_column(row):
    """Row `row`'s name, clear of its number and its score."""
    y = HIGHSCORE_ROW_Y + HIGHSCORE_PITCH * row
    return (80, y, 440, y + HIGHSCORE_PITCH)


class NamesOutsideAscii(unittest.TestCase):
    """A table holding a name as the game now stores it (UTF-8), the same
    name as an older save stored it (Latin-1), and the bytes FD BF BF BF BF BF,
    on which the library's formatter never returned."""

    TABLE = [("Jos\u00e9 M\u00fcller".encode("utf-8"), 90), ("Jos\u00e9 M\u00fcller", 80),
             (b"\xfd\xbf\xbf\xbf\xbf\xbf", 70)] + [(" " * 14, 0)] * 7

    def test_every_name_is_shown_and_both_forms_alike(self):
        with GameRun(args=["-nosound", "-debug"]) as run:
            with open(table_file(run), "wb") as out:
                out.write(table_file_bytes(self.TABLE))
            open_main_menu(run)
            move_highlight_to(run, 1)
            shot = press_and_wait(run, "Return", highscore_table_shown, "the high-score table")
            self.assertGreater(shot.count_shade(RED, name_column(0)), 150)
            self.assertEqual(region(shot, name_column(1)), region(shot, name_column(0)),
                             "the Latin-1 name is not drawn as the UTF-8 one")
            self.assertGreater(shot.count_shade(RED, name_column(2)), 50, "the six bytes are drawn as letters")
            press_and_wait(run, "space", lambda s: main_menu_shown(s, 1), "the main menu")
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)


class NameEntry(unittest.TestCase):
    def test_a_bottle_taken_puts_the_typed_name_in_the_table_and_the_file(self):
        with GameRun(args=["-nosound", "-debug"]) as run:
            open_main_menu(run)
            points, place, bonuses = reach_name_entry(run)
            self.assertEqual((points, place), (2 * bonuses, 0))
            run.type_text("Ada")
            shot = run.wait_for_screen(lambda s: s.count_shade(AMBER, NAME_BOX) > 150, what="the typed name")
            self.assertGreater(shot.count_shade(AMBER, (560, 50, 640, 93)), 20)  # the new score
            run.key("Return")
            run.wait_for_log("HIGHSCORE:DRAW: Saving File: HS_FILE_OK")
            # The table is drawn again from the file just written.
            shot = run.wait_for_screen(lambda s: highscore_table_shown(s) and s.count_shade(AMBER, NAME_BOX) == 0
                                       and s.count_shade(RED, NAME_BOX) > 150, what="the table after the entry")
            self.assertEqual(os.path.getsize(table_file(run)), 200)
            entries = decode_highscores(table_file(run))
            self.assertEqual(entries[0], ("Ada", 2 * bonuses))
            self.assertEqual(entries[1:], [(" " * 14, 0)] * 9)
            press_and_wait(run, "space", main_menu_shown, "the main menu")
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)

            with GameRun(args=["-nosound", "-debug"], keep_folder=run.folder) as again:
                open_main_menu(again)
                move_highlight_to(again, 1)
                shot = press_and_wait(again, "Return", highscore_table_shown, "the high-score table")
                self.assertGreater(shot.count_shade(RED, NAME_BOX), 150)
                self.assertGreater(shot.count_shade(RED, (560, 50, 640, 93)), 20)
                self.assertIn("HIGHSCORE:DRAW: Loading File: HS_FILE_OK", again.log())
                press_and_wait(again, "space", lambda s: main_menu_shown(s, 1), "the main menu")
                again.key("Escape")
                self.assertEqual(again.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()

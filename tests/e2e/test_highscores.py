"""The high-score screen of the real program, its name entry and its file."""

import os
import unittest

from harness.files import decode_highscores, table_file_bytes
from harness.game_process import GameProcess
from harness.play import passed_to_highscores, play_one_bottle, reach_name_entry, wait_for_menu
from harness.screens import (AMBER, HIGHSCORE_PITCH, HIGHSCORE_ROW_Y, RED, game_over_box_shown, highscore_table_shown,
                             main_menu_shown, move_highlight_to, open_main_menu, press_and_wait, region)
from harness.x_server import HEIGHT, WIDTH

NAME_BOX = (80, HIGHSCORE_ROW_Y, 400, HIGHSCORE_ROW_Y + HIGHSCORE_PITCH)  # row 1's name column
PROMPT_CORNER = (0, 0, 200, HIGHSCORE_ROW_Y)  # left of the title: where "Press Space" stands
ROWS = (0, HIGHSCORE_ROW_Y, WIDTH, HEIGHT)
WIDE_NAME = "W" * 14  # the widest name there is
WIDE_NAME_X = (85, 515)  # from after the row number "10." to before a six-digit score


def row_band(row, x0=0, x1=WIDTH):
    """The box of one table row, from its top to the next row's (the tenth to the picture's bottom)."""
    top = HIGHSCORE_ROW_Y + HIGHSCORE_PITCH * row
    return x0, top, x1, min(top + HIGHSCORE_PITCH, HEIGHT)


def name_of_row(shot, row):
    return region(shot, row_band(row, *WIDE_NAME_X))


def show_table(run):
    """From the main menu: "Highscores", a screenshot of the table, SPACE back to the menu."""
    wait_for_menu(run)
    move_highlight_to(run, 1)
    shot = press_and_wait(run, "Return", highscore_table_shown, "the high-score table")
    press_and_wait(run, "space", lambda s: main_menu_shown(s, 1), "the main menu")
    return shot


def write_table(run, entries):
    with open(table_file(run), "wb") as out:
        out.write(table_file_bytes(entries))


def table_file(run):
    return os.path.join(run.data, "BramHS.dat")


class TableWithoutEntry(unittest.TestCase):
    def test_zero_points_show_the_table_without_name_entry(self):
        # ESC before the first step: one step is still made, so a bottle right
        # above the start could score; such a game is played again.
        for _attempt in range(3):
            with GameProcess(args=["-nosound", "-debug"]) as run:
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
        with GameProcess(args=["-nosound", "-debug"]) as run:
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
        with GameProcess(args=["-nosound", "-debug"]) as run:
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
        with GameProcess(args=["-nosound", "-debug"]) as run:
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

            with GameProcess(args=["-nosound", "-debug"], keep_folder=run.folder) as again:
                open_main_menu(again)
                move_highlight_to(again, 1)
                shot = press_and_wait(again, "Return", highscore_table_shown, "the high-score table")
                self.assertGreater(shot.count_shade(RED, NAME_BOX), 150)
                self.assertGreater(shot.count_shade(RED, (560, 50, 640, 93)), 20)
                self.assertIn("HIGHSCORE:DRAW: Loading File: HS_FILE_OK", again.log())
                press_and_wait(again, "space", lambda s: main_menu_shown(s, 1), "the main menu")
                again.key("Escape")
                self.assertEqual(again.wait_exit(), 0)

    def test_the_prompt_waits_for_the_end_of_the_name(self):
        # While the name is typed SPACE types a blank: "Press Space" appears
        # only with the table drawn after ENTER. A game's few points take the
        # fifth place, below four wide scores.
        table = [(WIDE_NAME, score) for score in (999999, 99999, 9999, 999, 1, 1, 1, 1, 1, 1)]
        with GameProcess(args=["-nosound", "-debug"]) as run:
            write_table(run, table)
            run.start()
            plain = show_table(run)
            self.assertGreater(plain.count_shade(AMBER, PROMPT_CORNER), 300)
            score, place = play_one_bottle(run)
            self.assertEqual(place, 4)
            run.wait_for_log("GAME:HIGHSCORE: Player passed to highscores!")
            run.type_text(WIDE_NAME)
            typing = run.wait_for_screen(
                lambda s: s.count_shade(AMBER, row_band(place, WIDE_NAME_X[1] - 60, WIDE_NAME_X[1])) > 200,
                what="the whole name typed")
            self.assertEqual(typing.count_shade(AMBER, PROMPT_CORNER, least=0.1), 0, "a prompt during name entry")
            top, bottom = row_band(place)[1], row_band(place)[3]
            self.assertEqual(typing.count_shade(AMBER, (0, HIGHSCORE_ROW_Y, WIDTH, top), least=0.1)
                             + typing.count_shade(AMBER, (0, bottom, WIDTH, HEIGHT), least=0.1), 0,
                             "amber outside the row being typed")
            run.key("Return")
            run.wait_for_log("HIGHSCORE:DRAW: Saving File: HS_FILE_OK")
            # The picture goes to the screen in bands from the top: the prompt
            # may be there before the rows are.
            run.wait_for_screen(lambda s: region(s, PROMPT_CORNER) == region(plain, PROMPT_CORNER)
                                and name_of_row(s, place) == name_of_row(s, 0)
                                and s.count_shade(AMBER, ROWS, least=0.1) == 0,
                                what="the prompt and the new row, whole and red, once the name is entered")
            self.assertEqual(decode_highscores(table_file(run))[place], (WIDE_NAME, score))
            press_and_wait(run, "space", main_menu_shown, "the main menu")
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)


class FullTable(unittest.TestCase):
    """Ten names of the widest letter with scores as wide as fit beside them:
    the prompt and every row are drawn whole, none over another, on the
    640x480 screen and enlarged."""

    # The ninth and tenth rows hold the same entry, so they must look the same.
    TABLE = [(WIDE_NAME, score) for score in (999999, 99999, 9999, 999, 99, 9, 0, -9, -99999, -99999)]

    def test_prompt_and_ten_wide_rows_stand_apart(self):
        for screen in ((WIDTH, HEIGHT), (1600, 1200)):
            with self.subTest(screen=screen), GameProcess(args=["-nosound", "-debug"], screen_size=screen) as run:
                run.start()
                empty = show_table(run)
                self.assertGreater(empty.count_shade(AMBER, PROMPT_CORNER), 300, "the prompt beside the title")
                write_table(run, self.TABLE)
                full = show_table(run)
                self.assertIn("HIGHSCORE:DRAW: Loading File: HS_FILE_OK", run.log())
                self.assertEqual(region(full, PROMPT_CORNER), region(empty, PROMPT_CORNER),
                                 "the prompt is whole and alone in its corner")
                self.assertEqual(full.count_shade(AMBER, ROWS, least=0.1), 0, "amber among the rows")
                self.assertGreater(full.count_shade(RED, row_band(9, *WIDE_NAME_X)), 1000)
                for row in range(1, 10):
                    self.assertEqual(name_of_row(full, row), name_of_row(full, 0), "row %d's name" % (row + 1))
                self.assertEqual(region(full, row_band(9, WIDE_NAME_X[0])), region(full, row_band(8, WIDE_NAME_X[0])),
                                 "the tenth row is drawn whole, as the ninth")
                run.key("Escape")
                self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()

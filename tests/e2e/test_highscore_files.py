"""The real program's high-score screen, name entry and credits as a player
meets them, and its table file among things that are not a plain table: a
FIFO, a planted link, a file the player may not read.
"""

import os
import signal
import stat
import time
import unittest

from harness.build import GAME
from harness.files import decode_highscores, insert_entry, table_file_bytes
from harness.game_process import GameProcess
from harness.play import play_one_bottle, wait_for_menu
from harness.screens import (AMBER, CREDITS_GREEN, HIGHSCORE_PITCH, HIGHSCORE_ROW_Y, RED, highscore_table_shown,
                             main_menu_shown, move_highlight_to, region)

ROW0 = (0, HIGHSCORE_ROW_Y, 640, HIGHSCORE_ROW_Y + HIGHSCORE_PITCH)
PROMPT = (0, 0, 200, HIGHSCORE_ROW_Y)  # the top left corner beside the title
TITLE = (PROMPT[2], 0, 640, HIGHSCORE_ROW_Y)
NOTICE = (440, 0, 640, 45)  # the top right corner beside the title
PLAYER = "Ada"


def shot_path(name):
    """Where a screenshot is kept for the reader of a test run, or None."""
    folder = os.environ.get("BRAMWICK_E2E_SHOTS")
    return os.path.join(folder, name) if folder else None


def keep(shot, name):
    path = shot_path(name)
    if path:
        shot.save_png(path)
    return shot


def open_highscores(run):
    wait_for_menu(run)
    move_highlight_to(run, 1)
    run.key("Return")
    shot = run.wait_for_screen(highscore_table_shown, timeout=10, what="the high-score screen")
    run.key("space")
    run.wait_for_screen(lambda s: main_menu_shown(s, 1), what="the main menu")
    return shot


def start_entry(run):
    """Plays one bottle; returns (score, place) once the name entry waits."""
    score, place = play_one_bottle(run)
    run.wait_for_log("GAME:HIGHSCORE: Player passed to highscores!")
    return score, place


def finish(test, run):
    run.key("space")
    wait_for_menu(run)
    run.key("Escape")
    test.assertEqual(run.wait_exit(), 0)


class FifoAsTheTable(unittest.TestCase):
    """A FIFO at Data/BramHS.dat: the screens never block on it, the name
    entry draws cleanly, and the failed save says so on the screen."""

    def test_fifo_table_name_entry_and_the_not_saved_notice(self):
        with GameProcess(args=["-nosound", "-debug"]) as run:
            table = os.path.join(run.data, "BramHS.dat")
            os.mkfifo(table)
            run.start()
            plain = keep(open_highscores(run), "fifo-highscores.png")
            self.assertIn("HIGHSCORE:DRAW: Loading File: HS_FILE_NOT_FOUND", run.log())
            score, place = start_entry(run)
            self.assertEqual(place, 0)
            # Letters, BACKSPACE and more letters, many passes between keys:
            # nothing of the cursor may stay where the removed letters were.
            run.type_text("Wide")
            run.wait_for_screen(lambda s: s.count_shade(AMBER, (150, 50, 300, 93)) > 40, what="the typed name")
            run.key("BackSpace", "BackSpace", "BackSpace", delay_ms=200)
            typing = keep(run.wait_for_screen(lambda s: s.count_shade(AMBER, (150, 50, 400, 93), least=0.05) == 0,
                                              timeout=10, what="the name cut back to one letter, without traces"),
                          "fifo-name-entry.png")
            self.assertGreater(typing.count_shade(AMBER, (90, 50, 150, 93)), 40)
            self.assertEqual(region(typing, TITLE), region(plain, TITLE), "the title is cut by the row")
            self.assertEqual(typing.count_shade(AMBER, PROMPT, least=0.1), 0, "a prompt while the name is typed")
            run.key("Return")
            run.wait_for_log("HIGHSCORE:DRAW: Saving File: HS_FILE_NOT_FOUND")
            after = keep(run.wait_for_screen(lambda s: s.count(RED, NOTICE) > 20
                                             and region(s, PROMPT) == region(plain, PROMPT), timeout=10,
                                             what="the red notice of the failed save beside the prompt"),
                         "fifo-not-saved.png")
            self.assertGreater(after.count_shade(RED, ROW0), 100, "the new entry stays on the screen")
            self.assertEqual(plain.count(RED, NOTICE), 0)
            self.assertTrue(stat.S_ISFIFO(os.lstat(table).st_mode))
            finish(self, run)


class PlantedLinkAndWideScores(unittest.TestCase):
    """A link planted at the name the save once used, and a table of wide
    scores where the new score takes place 10."""

    TABLE = [("Wide %d" % i, score) for i, score in
             enumerate([99999999, 12345678, 1234567, 123456, 10000, 1000, 100, 50, 3, 1])]

    def test_link_is_never_followed_and_every_score_is_whole(self):
        with GameProcess(args=["-nosound", "-debug"]) as run:
            with open(os.path.join(run.data, "BramHS.dat"), "wb") as out:
                out.write(table_file_bytes(self.TABLE))
            outside = os.path.join(run.folder, "outside.dat")
            with open(outside, "wb") as out:
                out.write(b"not the game's")
            link = os.path.join(run.data, "BramHS.dat.tmp")
            os.symlink("../outside.dat", link)
            run.start()
            plain = keep(open_highscores(run), "wide-scores.png")
            for row in range(10):
                y = HIGHSCORE_ROW_Y + HIGHSCORE_PITCH * row
                self.assertEqual(plain.count_shade(RED, (638, y, 640, y + HIGHSCORE_PITCH), least=0.1), 0,
                                 "row %d's score runs off the screen" % row)
            self.assertGreater(plain.count_shade(RED, (480, 50, 520, 93)), 20, "99999999 starts further left")
            self.assertGreater(plain.count_shade(RED, (598, 351, 640, 394)), 20, "50 stays at 598")
            self.assertGreater(plain.count_shade(AMBER, PROMPT), 200, "the prompt beside the title")

            score, place = start_entry(run)
            self.assertEqual(place, 9)
            run.type_text(PLAYER)
            typing = keep(run.wait_for_screen(lambda s: s.count_shade(AMBER, (90, 437, 200, 480)) > 100,
                                              what="the name typed in the last row"), "last-row-entry.png")
            self.assertEqual(typing.count_shade(AMBER, PROMPT, least=0.1), 0, "a prompt while the name is typed")
            run.key("Return")
            run.wait_for_log("HIGHSCORE:DRAW: Saving File: HS_FILE_OK")
            self.assertTrue(os.path.islink(link), "the planted link was removed")
            with open(outside, "rb") as f:
                self.assertEqual(f.read(), b"not the game's", "the save wrote through the planted link")
            self.assertEqual(decode_highscores(os.path.join(run.data, "BramHS.dat")),
                             insert_entry(self.TABLE, place, PLAYER, score))
            finish(self, run)


def can_run_as_nobody():
    return os.geteuid() == 0 and os.path.exists("/usr/bin/setpriv")


class UnreadableTable(unittest.TestCase):
    """A table file the player cannot read is never replaced. Root reads any
    file, so as root the game runs as the user nobody."""

    OLD = [("Old %d" % i, 500 - i) for i in range(10)]

    def test_unreadable_table_stays_as_it_was(self):
        with GameProcess(args=["-nosound", "-debug"]) as run:
            table = os.path.join(run.data, "BramHS.dat")
            with open(table, "wb") as out:
                out.write(table_file_bytes(self.OLD))
            with open(table, "rb") as f:
                old_bytes = f.read()
            os.chmod(table, 0)
            program = None
            if os.geteuid() == 0:
                if not can_run_as_nobody():
                    self.skipTest("running as root without setpriv: file permissions do not bind")
                for folder in (run.folder, os.path.join(run.folder, "bin"), os.path.join(run.folder, "home")):
                    os.chmod(folder, 0o755)
                os.chmod(run.data, 0o777)
                program = os.path.join(run.folder, "bin", "as-nobody")
                with open(program, "w") as out:
                    out.write("#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups '%s' \"$@\"\n"
                              % GAME)
                os.chmod(program, 0o755)
            run.start(program=program)
            score, place = start_entry(run)
            self.assertEqual(place, 0, "the unreadable table counts as no table")
            run.type_text(PLAYER)
            run.key("Return")
            run.wait_for_log("HIGHSCORE:DRAW: Saving File: HS_FILE_NOT_FOUND")
            run.wait_for_screen(lambda s: s.count(RED, NOTICE) > 20, timeout=10, what="the notice")
            finish(self, run)
            os.chmod(table, 0o644)
            with open(table, "rb") as f:
                self.assertEqual(f.read(), old_bytes)
            # Nothing left behind by the failed save; the game's replay is saved as after every game.
            self.assertEqual(sorted(os.listdir(run.data)), ["BramHS.dat", "Debug.txt", "LastGame.replay", "bram.dat"])


class CreditsAfterStalls(unittest.TestCase):
    """The game stalls now and then while the credits scroll (stopped for
    0.4 s: the timer's ticks then arrive together). Near the end, when the
    canvas's lower edge has passed y 185, the screen below y 200 is black."""

    STALL, EVERY = 0.4, 0.7
    RATE = 90  # the credits scroll one pixel a tick at 90 ticks a second
    STALLS_END = 14.9  # seconds into the credits; the end comes at 1550 / 90 = 17.2 s
    # A screenshot is late when the web address, the first red line of the
    # canvas's last screen (canvas y 1000), starts at y 90 or above: offset 1395,
    # the canvas's lower edge at y 185.
    LATE_RED_TOP = 90

    def credits_start(self, run):
        """When the credits began, on this clock: from the place of their title
        (canvas y 0, scrolling up from y 480) on the first screenshot that shows it."""
        while True:
            before = time.monotonic()
            shot = run.screenshot()
            taken = (before + time.monotonic()) / 2
            # The menu's light green is near the title's: only a screen without
            # the menu counts.
            top = None if main_menu_shown(shot, 3) else first_row_with(shot, CREDITS_GREEN, 0, 480, tolerance=12)
            if top is not None:
                return taken - (480 - top) / self.RATE
            if time.monotonic() - before > 20:
                raise AssertionError("the credits' title never showed")

    def late_and_below(self, run):
        """Stalls the game through the credits, then takes screenshots to their
        end; returns the lower parts (y 200 on) of those that are late."""
        move_highlight_to(run, 3)
        run.key("Return")
        start = self.credits_start(run)
        lower_parts = []
        while time.monotonic() - start < 30:
            if time.monotonic() - start < self.STALLS_END:
                run.process.send_signal(signal.SIGSTOP)
                time.sleep(self.STALL)
                run.process.send_signal(signal.SIGCONT)
                time.sleep(self.EVERY - self.STALL)
                continue
            shot = run.screenshot()
            if main_menu_shown(shot, 3):
                break
            red_top = first_row_with(shot, RED, 25, 200)
            if red_top is not None and red_top <= self.LATE_RED_TOP:
                lower_parts.append(shot)
        return lower_parts

    def test_no_fragment_of_text_is_left_below_the_credits(self):
        with GameProcess(args=["-nosound"]) as run:
            run.start()
            wait_for_menu(run)
            # On a busy machine the short late stretch may pass between two
            # screenshots; the credits then run again.
            for _ in range(3):
                late_shots = self.late_and_below(run)
                run.wait_for_screen(lambda s: main_menu_shown(s, 3), what="the main menu after the credits")
                if late_shots:
                    break
            self.assertTrue(late_shots, "no screenshot near the end of the credits")
            for i, shot in enumerate(late_shots):
                lower = region(shot, (0, 200, 640, 480))
                if lower.count(0) != len(lower):
                    keep(shot, "credits-fragment.png")
                    self.fail("screenshot %d near the end holds something below y 200" % i)
            keep(late_shots[-1], "credits-end.png")
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)


def first_row_with(shot, colour, y0, y1, tolerance=40):
    """The first row from y0 to y1 (exclusive) with a few pixels near `colour`, or None."""
    for y in range(y0, y1):
        if shot.count(colour, (0, y, 640, y + 1), tolerance=tolerance) > 3:
            return y
    return None


if __name__ == "__main__":
    unittest.main()

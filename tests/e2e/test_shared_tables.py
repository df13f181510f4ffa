"""High-score tables shared between players: two copies of the game in one
folder, and a table the players may write in a folder they may not. No entry
is lost, and a name typed outside ASCII is kept and shown as typed.
"""

import contextlib
import os
import subprocess
import unittest

from harness.build import GAME
from harness.files import decode_highscores, insert_entry, table_file_bytes
from harness.game_process import GameProcess
from harness.play import play_one_bottle
from harness.screens import RED, highscore_table_shown, region, wait_for_name_entry
from test_highscore_files import finish
from test_highscores import name_column

BLANK = (" " * 14, 0)
PASSED = "GAME:HIGHSCORE: Player passed to highscores!"
SAVED = "HIGHSCORE:DRAW: Saving File: HS_FILE_OK"


def name_entry_after_one_bottle(run):
    """Plays one bottle from the main menu; returns the score once the name entry waits."""
    after = len(run.log())
    score, place = play_one_bottle(run)
    run.wait_for_log(PASSED, after=after)
    wait_for_name_entry(run, place)
    return score, place


def save_name(run, name):
    after = len(run.log())
    run.type_text(name)
    run.key("Return")
    run.wait_for_log(SAVED, after=after)


class TwoCopiesInOneFolder(unittest.TestCase):
    """Copy A waits in its name entry while copy B, in the same folder, saves
    Bob; then A saves Ann. Both stay, and A's screen shows both."""

    def test_an_entry_saved_while_another_copy_waits_stays(self):
        with GameProcess(args=["-nosound", "-debug"]) as first:
            first.start()
            score_a, place_a = name_entry_after_one_bottle(first)
            self.assertEqual(place_a, 0)
            # The second copy's folder is the first one's; it goes when the
            # second run is closed, so both finish inside.
            with GameProcess(args=["-nosound", "-debug"], keep_folder=first.folder) as second:
                second.start()
                score_b, place_b = name_entry_after_one_bottle(second)
                self.assertEqual(place_b, 0)
                save_name(second, "Bob")
                finish(self, second)

                save_name(first, "Ann")
                with_bob = insert_entry([BLANK] * 10, 0, "Bob", score_b)
                expected = insert_entry(with_bob, 0 if score_a >= score_b else 1, "Ann", score_a)
                self.assertEqual(decode_highscores(os.path.join(first.data, "BramHS.dat")), expected)
                first.wait_for_screen(lambda s: highscore_table_shown(s)
                                      and s.count_shade(RED, name_column(0)) > 100
                                      and s.count_shade(RED, name_column(1)) > 100, what="both names in red")
                finish(self, first)


class SharedTableInAProtectedFolder(unittest.TestCase):
    """The table may be written by the player but its folder may not (a shared
    score file in a protected place): the save writes the table in place. As
    root the game runs as the user nobody, in a folder of root's; otherwise
    the folder is made read-only. The player types a name outside ASCII; a
    row of the table holds the same name as a save stored it."""

    NAME = "M\u00fcller"
    OLD = [("Old 0", 1), (NAME.encode("utf-8"), 1)] + [("Old %d" % i, 1) for i in range(2, 10)]

    def protect(self, run, give_back):
        """Returns the program to start: a wrapper that drops privileges, or None. A folder made read-only
        gets its permissions back through `give_back`, an ExitStack left before the run removes its
        folder."""
        debug = os.path.join(run.data, "Debug.txt")
        open(debug, "a").close()
        os.chmod(debug, 0o666)
        os.chmod(os.path.join(run.data, "BramHS.dat"), 0o666)
        if os.geteuid() != 0:
            os.chmod(run.data, 0o555)
            give_back.callback(os.chmod, run.data, 0o755)
            return None
        if not os.path.exists("/usr/bin/setpriv"):
            self.skipTest("running as root without setpriv: file permissions do not bind")
        for folder in (run.folder, os.path.join(run.folder, "bin"), os.path.join(run.folder, "home"), run.data):
            os.chmod(folder, 0o755)
        program = os.path.join(run.folder, "bin", "as-nobody")
        with open(program, "w") as out:
            out.write("#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups '%s' \"$@\"\n"
                      % GAME)
        os.chmod(program, 0o755)
        return program

    def test_the_table_is_written_in_place_with_the_name_as_typed(self):
        with GameProcess(args=["-nosound", "-debug"]) as run, contextlib.ExitStack() as give_back:
            table = os.path.join(run.data, "BramHS.dat")
            with open(table, "wb") as out:
                out.write(table_file_bytes(self.OLD))
            program = self.protect(run, give_back)
            before = os.stat(table)
            # A keyboard that has the letter: xdotool then types it as a key
            # of the layout the game read at its start.
            subprocess.run(["setxkbmap", "de"], env=run.env, check=True)
            run.start(program=program)
            score, place = name_entry_after_one_bottle(run)
            self.assertEqual(place, 0)
            save_name(run, self.NAME)
            after = os.stat(table)
            self.assertEqual((after.st_dev, after.st_ino), (before.st_dev, before.st_ino), "not written in place")
            self.assertEqual(after.st_size, 200)
            self.assertEqual(sorted(os.listdir(run.data)), ["BramHS.dat", "Debug.txt", "bram.dat"])
            entries = decode_highscores(table)
            self.assertEqual(entries[0][0].encode("latin-1"), self.NAME.encode("utf-8"), "stored as UTF-8")
            self.assertEqual(entries[0][1], score)
            self.assertEqual([(name.encode("latin-1"), points) for name, points in entries[1:]],
                             [(name if isinstance(name, bytes) else name.encode("latin-1"), points)
                              for name, points in self.OLD[:9]])
            shot = run.wait_for_screen(lambda s: highscore_table_shown(s) and s.count_shade(RED, name_column(0)) > 50,
                                       what="the table after the save")
            # The stored one has moved down to the third row.
            self.assertEqual(region(shot, name_column(0)), region(shot, name_column(2)),
                             "the typed name is not drawn as the stored one")
            finish(self, run)
        if not os.environ.get("BRAMWICK_KEEP_E2E"):
            self.assertFalse(os.path.exists(run.folder), "the run's folder was left behind")


if __name__ == "__main__":
    unittest.main()

"""While another copy of the game holds the high-score table's lock: the
keys typed before the name entry can show are the name's, M among them."""

import fcntl
import os
import unittest

from harness.files import decode_highscores, table_file_bytes
from harness.game_process import GameProcess
from harness.play import reach_game_over_box
from harness.screens import highscore_table_shown, wait_for_name_entry
from harness.waiting import wait_until

BLANK = (" " * 14, 0)
SAVED = "HIGHSCORE:DRAW: Saving File: HS_FILE_OK"
NANOSLEEPS = {"35", "230"}  # nanosleep and clock_nanosleep on x86-64


def waiting_on_the_lock(pid):
    """Whether the main thread sleeps between tries of the lock: the only
    sleep of the game that is no wait on its wake-up or the X server."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            return f.read().split()[0] in NANOSLEEPS
    except (OSError, IndexError):
        return False


class KeysTypedWhileTheTableIsLocked(unittest.TestCase):
    def test_an_m_typed_before_the_name_entry_shows_is_its_first_letter(self):
        with GameProcess(args=["-debug"]) as run:
            table = os.path.join(run.data, "BramHS.dat")
            with open(table, "wb") as out:
                out.write(table_file_bytes([BLANK] * 10))
            run.start()
            reach_game_over_box(run)
            with open(table, "rb") as held:
                fcntl.flock(held, fcntl.LOCK_EX)
                run.key("space")
                # Past the game-over box, the hand-off waits for the lock.
                wait_until(lambda: waiting_on_the_lock(run.process.pid), 10, "the game waiting on the lock")
                run.key("m")
                fcntl.flock(held, fcntl.LOCK_UN)
            wait_for_name_entry(run, 0)
            after = len(run.log())
            run.type_text("ax")
            run.key("Return")
            run.wait_for_log(SAVED, after=after)
            self.assertEqual(decode_highscores(table)[0][0], "max")
            self.assertNotIn("SOUND:Tune silenced", run.log())
            run.wait_for_screen(highscore_table_shown, what="the table after the save")


if __name__ == "__main__":
    unittest.main()

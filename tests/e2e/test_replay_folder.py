"""Data/Replays, where a replay is kept for each entry of the high-score
table: a link planted there leads the game nowhere, and sorting a folder of
the largest replays the format allows reads only their headers."""

import os
import time
import unittest
import zlib

from harness import x_window
from harness.files import decode_highscores
from harness.game_process import GameProcess
from harness.play import play_one_bottle
from harness.screens import wait_for_name_entry
from test_replay_edges import replay_bytes

PASSED = "GAME:HIGHSCORE: Player passed to highscores!"
SAVED = "HIGHSCORE:DRAW: Saving File: HS_FILE_OK"
NOT_KEPT = "REPLAY: Not kept: no folder of the game's at Data/Replays"
MOST_STEPS = 1 << 21
MOST_DRAWS = 1 << 23
MOST_PAUSES = 1 << 16


def name_a_bottle(run, name):
    """One bottle from the main menu, the name typed and saved; returns the score."""
    after = len(run.log())
    score, place = play_one_bottle(run)
    run.wait_for_log(PASSED, after=after)
    wait_for_name_entry(run, place)
    after = len(run.log())
    run.type_text(name)
    run.key("Return")
    run.wait_for_log(SAVED, after=after)
    return score


def largest_replay(name, score):
    """A replay of the largest size the format allows (about 36 MB), claiming `name` and `score`."""
    data = bytearray(replay_bytes(MOST_STEPS, [(0, 1, 0)] * MOST_PAUSES, score=score, name=name))
    draws_at = 48 + 4 + MOST_STEPS
    data[draws_at:draws_at + 4] = MOST_DRAWS.to_bytes(4, "little")
    data[draws_at + 4:draws_at + 4] = bytes(4 * MOST_DRAWS)
    data[-4:] = zlib.crc32(bytes(data[:-4])).to_bytes(4, "little")
    return bytes(data)


def folder_state(folder):
    state = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            state[name] = f.read()
    return state


class ALinkAtTheReplaysFolder(unittest.TestCase):
    def test_no_replay_is_kept_and_nothing_behind_the_link_is_touched(self):
        with GameProcess(args=["-nosound", "-debug"]) as run:
            elsewhere = os.path.join(run.folder, "elsewhere")
            os.mkdir(elsewhere)
            # A valid replay of no entry: sorting through the link would remove it.
            with open(os.path.join(elsewhere, "stranger.replay"), "wb") as out:
                out.write(replay_bytes(3, [], score=7, name=b"Stranger"))
            before = folder_state(elsewhere)
            os.symlink(elsewhere, os.path.join(run.data, "Replays"))
            run.start()
            score = name_a_bottle(run, "Ann")
            run.wait_for_log(NOT_KEPT)
            x_window.send_close(run.env["DISPLAY"], x_window.game_window(run.env))
            run.wait_exit()
            self.assertEqual(folder_state(elsewhere), before)
            self.assertTrue(os.path.islink(os.path.join(run.data, "Replays")))
            self.assertEqual(decode_highscores(os.path.join(run.data, "BramHS.dat"))[0], ("Ann", score))
            self.assertEqual(run.log().count("REPLAY:"), 1, run.log())


class AFolderOfTheLargestReplays(unittest.TestCase):
    """100 replays of the largest size (hard links to one file) that belong
    to no entry: sorted within a second of the name's save, all removed."""

    COPIES = 100

    def test_sorting_reads_only_their_headers(self):
        with GameProcess(args=["-nosound", "-debug"]) as run:
            big = os.path.join(run.folder, "largest.replay")
            with open(big, "wb") as out:
                out.write(largest_replay(b"Zed", 1))
            replays = os.path.join(run.data, "Replays")
            os.mkdir(replays)
            for copy in range(self.COPIES):
                os.link(big, os.path.join(replays, "zed-%d.replay" % copy))
            run.start()
            name_a_bottle(run, "Ann")
            asked = time.monotonic()
            x_window.send_close(run.env["DISPLAY"], x_window.game_window(run.env))
            run.wait_exit()
            took = time.monotonic() - asked
            self.assertLess(took, 1.0, "the close came %.1f s after the save" % took)
            kept = os.listdir(replays)
            self.assertEqual(len(kept), 1, kept)
            self.assertFalse(kept[0].startswith("zed-"), kept)
            self.assertEqual(os.stat(big).st_nlink, 1)
            self.assertNotIn("Cannot remove", run.log())


if __name__ == "__main__":
    unittest.main()

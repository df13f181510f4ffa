"""Replays at their edges: a file that holds the most pauses the format
allows still closes at once, when the window's close button or a quit
signal asks."""

import os
import signal
import struct
import time
import unittest
import zlib

from harness import x_window
from harness.game_process import GameProcess
from test_replay import paused_shown

MAGIC = b"BRAMRPL\x1a"
MOST_PAUSES = 65536
FOCUS_PAUSE = 1


def replay_bytes(steps, pauses, speed=1, score=0, name=b""):
    """A version-1 replay of `steps` steps without a key and `pauses`, a list of (after_step, kind,
    dropped), with no random draw of its own (the game goes on with its spare generator)."""
    data = bytearray(MAGIC + struct.pack("<HH", 1, 0))
    data += struct.pack("<5i", speed, 0, 0, score, 0)
    data += name[:15].ljust(16, b"\0")
    data += struct.pack("<I", steps) + bytes(steps)
    data += struct.pack("<I", 0)
    data += struct.pack("<I", len(pauses))
    for pause in pauses:
        data += struct.pack("<Iii", *pause)
    data += struct.pack("<I", zlib.crc32(bytes(data)))
    return bytes(data)


def write_replay(folder, name, data):
    path = os.path.join(folder, name)
    with open(path, "wb") as out:
        out.write(data)
    return path


class AReplayOfEveryPauseAtTheStart(unittest.TestCase):
    """65,536 pauses before the first step: each would be drawn and dismissed
    in turn once the window is to close (48 s), unless the close ends them."""

    def ends_within_a_second(self, ask):
        with GameProcess(args=["-nosound"]) as run:
            path = write_replay(run.folder, "paused.replay",
                                replay_bytes(20, [(0, FOCUS_PAUSE, 0)] * MOST_PAUSES))
            run.args += ["-replay", path]
            run.start()
            run.wait_for_screen(paused_shown, what="the first pause of the replay")
            asked = time.monotonic()
            ask(run)
            run.wait_exit(timeout=30)
            took = time.monotonic() - asked
            self.assertLess(took, 1.0, "the replay took %.1f s to end" % took)

    def test_the_close_button_ends_it_within_a_second(self):
        self.ends_within_a_second(
            lambda run: x_window.send_close(run.env["DISPLAY"], x_window.game_window(run.env)))

    def test_a_quit_signal_ends_it_within_a_second(self):
        self.ends_within_a_second(lambda run: run.process.send_signal(signal.SIGTERM))


if __name__ == "__main__":
    unittest.main()

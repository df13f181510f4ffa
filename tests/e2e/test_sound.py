"""The theme is heard: what the game sends to ALSA's default device (here a file) is the tune,
at the level Allegro gives a centred sample, and it starts again from its beginning once it ends.

Allegro's ALSA driver writes unsigned 16-bit stereo at 44100 Hz (silence is 0x8000), the tune's
own format, so the captured values line up with the reference decoding one for one. The file
device never blocks, but the game feeds it at the sound's own pace, as it would a card: a wait for
an amount of audio takes the time that audio lasts.
"""

import array
import math
import os
import subprocess
import time
import unittest

from harness.build import ASSETS
from harness.game_process import GameProcess
from harness.play import leave_game_over
from harness.screens import game_over_box_shown
from harness.waiting import wait_until

RATE = 44100
CHANNELS = 2
SILENCE = 0x8000
# A centred sample plays at half volume on each channel (set_volume_per_voice's default).
CENTRE_GAIN = 0.5

MENU_BOX = (240, 194, 566, 332)
RATE_SECONDS = 6  # long enough that a fragment more or less (46 ms) is under 1 %


def decoded_theme():
    """The tune as signed 16-bit interleaved stereo, decoded by the reference decoder."""
    raw = subprocess.run(["mpg123", "--no-gapless", "-q", "-s", os.path.join(ASSETS, "theme.mp3")],
                         stdout=subprocess.PIPE, check=True).stdout
    return array.array("h", raw)


def centred(raw):
    """Captured unsigned values as signed values around silence."""
    values = array.array("H", raw[:len(raw) // 2 * 2])
    return [v - SILENCE for v in values]


def rms(values):
    return math.sqrt(sum(v * v for v in values) / len(values)) if values else 0.0


def mismatch(captured, reference):
    """RMS of the difference between the captured audio (undone gain) and the reference, relative
    to the reference's RMS: 0 for the same waveform, about 1.4 for an unrelated one."""
    diff = [c / CENTRE_GAIN - r for c, r in zip(captured, reference)]
    return rms(diff) / rms(reference)


def first_sound(values):
    return next((i for i, v in enumerate(values) if v != 0), None)


def main_menu_shown(shot):
    return shot.count((255, 0, 0), MENU_BOX) > 50


class ThemeMusic(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tune = decoded_theme()
        cls.window = 5 * RATE * CHANNELS  # five seconds of values

    def test_the_theme_plays_at_its_level_and_loops(self):
        tune, window = self.tune, self.window
        wanted_bytes = (len(tune) + 2 * window) * 2
        with GameProcess(args=["-debug"], capture_sound=True) as run:
            run.start()
            run.wait_for_screen(main_menu_shown, what="the main menu")
            # A game under way, its game-over box and the way back feed the card as the menu does.
            run.key("Return")
            run.wait_for_log("GAME:FRAME: Doing Frame 10\n")
            run.key("Escape")
            run.wait_for_screen(game_over_box_shown, what="the game-over box")
            leave_game_over(run)
            # The tune lasts 40 s: the wait is for the time it takes.
            wait_until(lambda: len(run.captured_sound()) >= wanted_bytes, 180,
                       "%d bytes of captured sound" % wanted_bytes)
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)
            captured = centred(run.captured_sound())

        heard, expected = first_sound(captured), first_sound(tune)
        self.assertIsNotNone(heard, "only silence was captured")
        start = heard - expected  # where the sample began
        self.assertGreaterEqual(start, 0)
        first_pass = captured[start:start + len(tune)]
        self.assertEqual(len(first_pass), len(tune))

        level, reference = rms(first_pass), CENTRE_GAIN * rms(tune)
        self.assertGreater(level, 0.7 * reference)
        self.assertLess(level, 1.3 * reference)
        self.assertLess(mismatch(first_pass[:window], tune[:window]), 0.1)
        # The whole first pass, through the game: no fragment missing, none twice.
        for at in range(0, len(tune) - window + 1, window):
            self.assertLess(mismatch(first_pass[at:at + window], tune[at:at + window]), 0.1,
                            "the tune differs %.1f s into it" % (at / (RATE * CHANNELS)))

        # Past the tune's end it goes on, from its beginning again. The game's sample is sized
        # from the frame count, which may add a few frames of silence after the tune.
        restart = first_sound(captured[start + len(tune):])
        self.assertIsNotNone(restart, "silence after the tune's end")
        loop = len(tune) + restart - expected
        self.assertGreaterEqual(loop, len(tune))
        self.assertLessEqual(loop - len(tune), RATE * CHANNELS // 5, "more than 0.2 s of silence")
        second_pass = captured[start + loop:start + loop + window]
        self.assertEqual(len(second_pass), window)
        self.assertGreater(rms(second_pass), 0.7 * CENTRE_GAIN * rms(tune[:window]))
        self.assertLess(mismatch(second_pass, tune[:window]), 0.1)

    def test_the_device_receives_the_sound_at_its_own_rate(self):
        """A file takes whatever it is given; fed every few milliseconds rather than when the next
        fragment is due, it would receive the tune twice as fast as it plays."""
        with GameProcess(capture_sound=True) as run:
            run.start()
            run.wait_for_screen(main_menu_shown, what="the main menu")
            wait_until(lambda: len(run.captured_sound()) > 0, 30, "the first captured sound")
            before, start = len(run.captured_sound()), time.monotonic()
            time.sleep(RATE_SECONDS)  # a stretch of wall time is what is measured
            frames = (len(run.captured_sound()) - before) / (2 * CHANNELS)
            rate = frames / (time.monotonic() - start)
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)
        self.assertGreater(rate, 0.9 * RATE, "%.0f frames a second" % rate)
        self.assertLess(rate, 1.1 * RATE, "%.0f frames a second" % rate)

    def test_with_nosound_nothing_reaches_the_device(self):
        with GameProcess(args=["-nosound"], capture_sound=True) as run:
            run.start()
            run.wait_for_screen(main_menu_shown, what="the main menu")
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)
            self.assertEqual(run.captured_sound(), b"")


if __name__ == "__main__":
    unittest.main()

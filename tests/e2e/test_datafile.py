"""The real program on broken data files: which line it stops at, its message box and exit code,
and what it goes on without (the logo, the tune)."""

import array
import copy
import os
import shutil
import tempfile
import unittest

from harness.build import ASSETS, DATA_FILE, PASSWORD
from harness.datafile_objects import HOSTILE_VARIANTS, datafile_bytes, object_stream, read_datafile
from harness.files import build_datafile, write_silent_tune
from harness.game_process import GameProcess
from harness.measure import peak_memory_kib
from harness.screens import move_highlight_to

FAILED = "GAME:Failed to initialize Bramwick!!!"
GRAPHICS_OK = "GRAPHICS:Graphics mode initialization OK!"
LOADED = "DATAFILE:Datafile loaded ok!"
ALL_LOADED = "DATAFILE:All objects loaded OK!"
NOT_A_FILE_OF_ITS_KIND = os.path.join(ASSETS, "Vera-LICENSE.txt")

MENU_BOX = (240, 194, 566, 332)
RED = (255, 0, 0)
MENU_GREEN = (100, 255, 100)
CREDITS_GREEN = (123, 255, 64)


def loading_lines(log):
    """The log lines from the graphics-mode line up to the end of start-up."""
    lines = log.split("\n")
    start = lines.index(GRAPHICS_OK) + 1
    for end in range(start, len(lines)):
        if lines[end] in (FAILED, ALL_LOADED):
            return lines[start:end + 1]
    return lines[start:]


def main_menu_shown(shot):
    return shot.count(RED, MENU_BOX) > 50 and shot.count(MENU_GREEN, MENU_BOX) > 50


class VariantTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="bramwick-variant-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def variant(self, *options):
        return build_datafile(os.path.join(self.folder, "bram-%d.dat" % len(os.listdir(self.folder))), *options)

    def expect_failed_start(self, run):
        self.assertEqual(run.wait_exit(), 1)
        self.assertEqual(run.message_box_text().strip(), "Failed to initialize Bramwick")


class BrokenDataFile(VariantTest):
    def test_a_missing_picture_or_font_ends_start_up_at_its_line(self):
        cases = [
            (["--omit", "BramLeft003"], "DATAFILE:GRAPHICS:Data/bram.dat#BramLeft003 not loaded!"),
            (["--omit", "Butelka"], "DATAFILE:GRAPHICS:Data\\Bram.dat#Butelka not loaded!"),
            (["--omit", "Drzefo"], "DATAFILE:GRAPHICS:Data\\Bram.dat#Drzefo not loaded!"),
            (["--omit", "Lavka"], "DATAFILE:GRAPHICS:Data\\bram.dat#Lavka not loaded!"),
            (["--replace-entry", "6", NOT_A_FILE_OF_ITS_KIND], "DATAFILE:GRAPHICS:Font could not be loaded!"),
        ]
        for options, line in cases:
            with self.subTest(options=options), \
                    GameProcess(args=["-debug", "-nosound"], data_file=self.variant(*options)) as run:
                run.start()
                self.expect_failed_start(run)
                # Nothing after the failing object is read: no later picture reports itself.
                self.assertEqual(loading_lines(run.log()), [LOADED, line, FAILED])

    def test_a_truncated_data_file_fails_cleanly(self):
        size = os.path.getsize(DATA_FILE)
        with open(DATA_FILE, "rb") as f:
            whole = f.read()
        for length in (0, 12, 64, 5000, size // 2, size - 1):
            truncated = os.path.join(self.folder, "cut-%d.dat" % length)
            with open(truncated, "wb") as out:
                out.write(whole[:length])
            with self.subTest(length=length), GameProcess(args=["-debug", "-nosound"], data_file=truncated) as run:
                run.start()
                self.expect_failed_start(run)
                self.assertEqual(loading_lines(run.log()),
                                 ["DATAFILE:ERROR: Could not find Data\\Bram.dat file!", FAILED])


def refused(position, name, object_type, why):
    return 'DATAFILE:ERROR: Data\\Bram.dat object %d ("%s", type \'%s\') refused: %s' % (position, name, object_type, why)


class LyingObjects(VariantTest):
    def lying_variant(self, change):
        magic, objects = read_datafile(DATA_FILE, PASSWORD)
        objects = copy.deepcopy(objects)
        change(objects)
        path = os.path.join(self.folder, "lying-%d.dat" % len(os.listdir(self.folder)))
        with open(path, "wb") as out:
            out.write(datafile_bytes(magic, object_stream(objects), PASSWORD))
        return path

    def test_an_object_whose_contents_lie_is_refused_before_the_library_loads_it(self):
        self.assertEqual([o.name for o in read_datafile(DATA_FILE, PASSWORD)[1]][25:], ["Lavka", "Logo"])
        for what, change, position, name, object_type, why in HOSTILE_VARIANTS:
            with self.subTest(what), \
                    GameProcess(args=["-debug", "-nosound"], data_file=self.lying_variant(change)) as run:
                run.start()
                self.expect_failed_start(run)
                self.assertEqual(loading_lines(run.log()), [refused(position, name, object_type, why), FAILED])

    def test_a_fifo_as_the_data_file_fails_at_once(self):
        with GameProcess(args=["-debug", "-nosound"], data_file=None) as run:
            os.mkfifo(os.path.join(run.data, "bram.dat"))
            run.start()
            self.assertEqual(run.wait_exit(timeout=20), 1)
            self.assertEqual(run.message_box_text().strip(), "Failed to initialize Bramwick")
            self.assertEqual(loading_lines(run.log()),
                             ["DATAFILE:ERROR: Could not find Data\\Bram.dat file!", FAILED])


class GoingOnWithout(VariantTest):
    def test_without_a_logo_the_credits_run_to_their_end(self):
        with GameProcess(args=["-debug", "-nosound"], data_file=self.variant("--omit", "Logo")) as run:
            run.start()
            run.wait_for_screen(main_menu_shown, what="the main menu")
            self.assertEqual(loading_lines(run.log()), [LOADED, ALL_LOADED])
            # One key at a time: the menu empties the key buffer after each arrow.
            move_highlight_to(run, 3)
            run.key("Return")
            run.wait_for_screen(lambda s: s.count(CREDITS_GREEN) > 50 and not main_menu_shown(s),
                                what="the credits")
            # They end by themselves after about 17 s, having scrolled past where the logo would be.
            run.wait_for_screen(main_menu_shown, timeout=40, what="the main menu after the credits")
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)
            self.assertEqual(run.message_box_text(), "")

    def test_a_tune_entry_that_is_no_mp3_only_costs_the_music(self):
        data = self.variant("--replace-entry", "5", NOT_A_FILE_OF_ITS_KIND)
        with GameProcess(args=["-debug"], data_file=data, capture_sound=True) as run:
            run.start()
            run.wait_for_screen(main_menu_shown, what="the main menu")
            self.assertEqual(loading_lines(run.log()), [
                LOADED,
                "DATAFILE:SOUND:Could not find Song data in datafile!",
                "INIT:SOUND:Could not load: SND_MAIN_THEME",
                ALL_LOADED,
            ])
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)
            # The sound driver ran, but all it mixed was silence.
            raw = run.captured_sound()
            samples = array.array("H", raw[:len(raw) // 2 * 2])
            self.assertGreater(len(samples), 0)
            self.assertEqual(set(samples), {0x8000})


class LongTune(VariantTest):
    # 14 minutes at 48 kHz in stereo: 161 MiB once decoded.
    DECODED_KIB = 14 * 60 * 48000 * 4 // 1024

    def start_and_measure(self, run):
        """Starts the game, waits for the main menu; returns its peak memory in KiB and leaves."""
        run.start()
        run.wait_for_screen(main_menu_shown, what="the main menu")
        peak = peak_memory_kib(run.process.pid)
        run.key("Escape")
        self.assertEqual(run.wait_exit(), 0)
        return peak

    def test_without_sound_the_tune_is_never_decoded(self):
        data = self.variant("--replace-entry", "5", write_silent_tune(os.path.join(self.folder, "tune.mp3"), 14))
        with GameProcess(args=["-debug"], data_file=data) as run:
            with_sound = self.start_and_measure(run)
            self.assertEqual(loading_lines(run.log()),
                             [LOADED, "INIT:SOUND:Sample loaded OK: SND_MAIN_THEME", ALL_LOADED])
        with GameProcess(args=["-debug", "-nosound"], data_file=data) as run:
            without_sound = self.start_and_measure(run)
            self.assertEqual(loading_lines(run.log()), [LOADED, ALL_LOADED])
        self.assertGreater(with_sound - without_sound, 0.9 * self.DECODED_KIB,
                           "peak memory %d KiB with sound, %d KiB without" % (with_sound, without_sound))

    def test_a_tune_over_fifteen_minutes_is_left_out_and_the_game_runs_silent(self):
        data = self.variant("--replace-entry", "5", write_silent_tune(os.path.join(self.folder, "tune.mp3"), 15.5))
        with GameProcess(args=["-debug"], data_file=data) as run:
            self.start_and_measure(run)
            self.assertEqual(loading_lines(run.log()), [
                LOADED,
                "DATAFILE:SOUND:Song longer than 15 minutes left out!",
                "INIT:SOUND:Could not load: SND_MAIN_THEME",
                ALL_LOADED,
            ])


class CompleteDataFile(unittest.TestCase):
    def test_with_sound_the_theme_is_stored_between_the_data_file_lines(self):
        with GameProcess(args=["-debug"], capture_sound=True) as run:
            run.start()
            run.wait_for_screen(main_menu_shown, what="the main menu")
            self.assertEqual(loading_lines(run.log()), [
                LOADED,
                "INIT:SOUND:Sample loaded OK: SND_MAIN_THEME",
                ALL_LOADED,
            ])
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()

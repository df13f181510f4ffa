"""The real program on broken data files: which line it stops at, its message box and exit code,
and what it goes on without (the logo, the tune)."""

import array
import copy
import os
import shutil
import sys
import tempfile
import unittest

from game_harness import ASSETS, DATA_FILE, PASSWORD, TOOLS, GameRun, build_datafile

sys.path.insert(0, TOOLS)
from datafile_objects import DataObject, bitmap, datafile_bytes, object_stream, read_datafile, tga  # noqa: E402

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
                    GameRun(args=["-debug", "-nosound"], data_file=self.variant(*options)) as run:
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
            with self.subTest(length=length), GameRun(args=["-debug", "-nosound"], data_file=truncated) as run:
                run.start()
                self.expect_failed_start(run)
                self.assertEqual(loading_lines(run.log()),
                                 ["DATAFILE:ERROR: Could not find Data\\Bram.dat file!", FAILED])


def refused(position, name, object_type, why):
    return 'DATAFILE:ERROR: Data\\Bram.dat object %d ("%s", type \'%s\') refused: %s' % (position, name, object_type, why)


def set_data(position, data, type_id=None):
    def change(objects):
        objects[position].data = data
        if type_id:
            objects[position].type_id = type_id
    return change


def set_sizes(position, unpacked):
    def change(objects):
        objects[position].unpacked = unpacked
    return change


def append(obj):
    return lambda objects: objects.append(obj)


WALL_PIXELS = bytes(20 * 20 * 2)
TINY_PICTURE = tga(1, 1, b"\0\0\0")
# Objects whose chunks are whole but whose contents lie: each crashed the library's loader or its
# TGA reader, or made it take gigabytes, behind a check that measured chunk lengths only.
LYING_OBJECTS = [
    ("a wall bitmap of 65535 x 32769", set_data(4, bitmap(16, 65535, 32769, WALL_PIXELS)),
     refused(4, "Wall", "BMP ", "a bitmap larger than the game accepts")),
    ("a wall bitmap of 32767 x 32767", set_data(4, bitmap(16, 32767, 32767, WALL_PIXELS)),
     refused(4, "Wall", "BMP ", "a bitmap larger than the game accepts")),
    ("a wall bitmap at depth 99", set_data(4, bitmap(99, 20, 20, WALL_PIXELS)),
     refused(4, "Wall", "BMP ", "a bitmap of a depth the library lacks")),
    ("an empty bitmap object", set_data(4, b""), refused(4, "Wall", "BMP ", "a bitmap without a header")),
    ("a bitmap of 0 x 0", set_data(4, bitmap(16, 0, 0, b"")), refused(4, "Wall", "BMP ", "a bitmap without pixels")),
    ("a wall whose pixels are cut short", set_data(4, bitmap(16, 20, 21, WALL_PIXELS)),
     refused(4, "Wall", "BMP ", "a bitmap whose size disagrees with its data")),
    ("a nested data file whose list is shorter than its count",
     append(DataObject(b"FILE", object_stream([DataObject(b"DATA", b"x", "Inner")], count=5), "Nest")),
     refused(27, "Nest", "FILE", "a nested data file")),
    ("a font object", set_data(3, b"\0\0\0\1" + bytes(20), b"FONT"),
     refused(3, "BramRight004", "FONT", "of a type the game never reads")),
    ("an unpacked size larger than the stored one", set_sizes(6, 1 << 20),
     refused(6, "Font", "DATA", "its stored and unpacked sizes differ")),
    ("a packed object", set_sizes(7, -5000), refused(7, "BramRight005", "DATA", "packed on its own")),
    ("the tune entry as a bitmap", set_data(5, bitmap(16, 20, 20, WALL_PIXELS), b"BMP "),
     refused(5, "Theme", "BMP ", "not plain data")),
    ("the font entry as a bitmap", set_data(6, bitmap(16, 20, 20, WALL_PIXELS), b"BMP "),
     refused(6, "Font", "BMP ", "not plain data")),
    ("a picture stored as a bitmap", set_data(0, bitmap(16, 20, 20, WALL_PIXELS), b"BMP "),
     refused(0, "BramRight001", "BMP ", "a picture that is not plain data")),
    ("a TGA colour map of 65535 entries from 65535",
     set_data(0, tga(20, 20, bytes(400), image_type=1, bits=8, map_type=1, map_first=65535, map_length=65535,
                     map_bits=24, palette=bytes(3 * 256))),
     refused(0, "BramRight001", "DATA", "a TGA colour map beyond 256 entries")),
    ("a TGA picture of 65535 x 65535", set_data(8, tga(65535, 65535, bytes(3 * 400))),
     refused(8, "BramLeft001", "DATA", "a TGA picture larger than the game accepts")),
    ("a TGA picture whose pixels are cut short", set_data(25, TINY_PICTURE[:-1]),
     refused(25, "Lavka", "DATA", "TGA pixels beyond the bytes present")),
    ("a TGA run past the end of its line",
     set_data(26, tga(1, 2, b"\x81\0\0\0", image_type=10)),
     refused(26, "Logo", "DATA", "TGA runs beyond a line or the bytes present")),
]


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
        for what, change, line in LYING_OBJECTS:
            with self.subTest(what), \
                    GameRun(args=["-debug", "-nosound"], data_file=self.lying_variant(change)) as run:
                run.start()
                self.expect_failed_start(run)
                self.assertEqual(loading_lines(run.log()), [line, FAILED])

    def test_a_fifo_as_the_data_file_fails_at_once(self):
        with GameRun(args=["-debug", "-nosound"], data_file=None) as run:
            os.mkfifo(os.path.join(run.data, "bram.dat"))
            run.start()
            self.assertEqual(run.wait_exit(timeout=20), 1)
            self.assertEqual(run.message_box_text().strip(), "Failed to initialize Bramwick")
            self.assertEqual(loading_lines(run.log()),
                             ["DATAFILE:ERROR: Could not find Data\\Bram.dat file!", FAILED])


class GoingOnWithout(VariantTest):
    def test_without_a_logo_the_credits_run_to_their_end(self):
        with GameRun(args=["-debug", "-nosound"], data_file=self.variant("--omit", "Logo")) as run:
            run.start()
            run.wait_for_screen(main_menu_shown, what="the main menu")
            self.assertEqual(loading_lines(run.log()), [LOADED, ALL_LOADED])
            run.key("Down", "Down", "Down", "Return")
            run.wait_for_screen(lambda s: s.count(CREDITS_GREEN) > 50 and not main_menu_shown(s),
                                what="the credits")
            # They end by themselves after about 17 s, having scrolled past where the logo would be.
            run.wait_for_screen(main_menu_shown, timeout=40, what="the main menu after the credits")
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)
            self.assertEqual(run.message_box_text(), "")

    def test_a_tune_entry_that_is_no_mp3_only_costs_the_music(self):
        data = self.variant("--replace-entry", "5", NOT_A_FILE_OF_ITS_KIND)
        with GameRun(args=["-debug"], data_file=data, capture_sound=True) as run:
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


class CompleteDataFile(unittest.TestCase):
    def test_with_sound_the_theme_is_stored_between_the_data_file_lines(self):
        with GameRun(args=["-debug"], capture_sound=True) as run:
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

"""The real program when its files misbehave: a read-only Data folder, a full
disk during a save, a debug log that cannot be opened or is a link, a data
file cut short; and when memory runs out during start-up.
"""

import os
import struct
import subprocess
import unittest

from harness.build import DATA_FILE, GAME, PASSWORD
from harness.files import insert_entry, table_file_bytes
from harness.game_process import GameProcess
from harness.play import menu_key, play_one_bottle, wait_for_menu
from harness.screens import AMBER, HIGHSCORE_ROW_Y, game_over_box_shown, highscore_table_shown, main_menu_shown, region
from fault_helpers import mount_launcher, private_mounts_command

OLD_TABLE = [("Old %d" % i, score) for i, score in enumerate([500, 400, 300, 1, 1, 1, 1, 1, 0, -3])]
PLAYER = "Reader"
UNSHARE = private_mounts_command()
NOTICE = (440, 0, 640, 45)  # "Not saved", beside the title
PROMPT = (0, 0, 200, HIGHSCORE_ROW_Y)  # "Press Space", left of the title


def write_table(folder, entries):
    with open(os.path.join(folder, "BramHS.dat"), "wb") as out:
        out.write(table_file_bytes(entries))


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def table_screen(entries):
    """The high-score screen as the Highscores row shows `entries` from a file."""
    with GameProcess(args=["-nosound"]) as run:
        write_table(run.data, entries)
        run.start()
        wait_for_menu(run)
        menu_key(run, "Down")
        run.key("Return")
        shot = run.wait_for_screen(lambda s: s.count((255, 205, 4), (0, 0, 640, 45)) > 100,
                                   what="the high-score screen")
        run.key("space")
        wait_for_menu(run)
        run.key("Escape")
        run.wait_exit()
        return shot


def place_a_score(run):
    """Plays one bottle, types the player's name; returns the table that the
    game holds afterwards, read from its log."""
    score, place = play_one_bottle(run)
    if not 0 <= place < 10:
        raise AssertionError("a score of %d got no place (%d)" % (score, place))
    run.wait_for_log("GAME:HIGHSCORE: Player passed to highscores!")
    run.type_text(PLAYER)
    run.key("Return")
    run.wait_for_log("HIGHSCORE:DRAW: Saving File:")
    return insert_entry(OLD_TABLE, place, PLAYER, score)


def play_a_game_and_quit(run, menu):
    """From the main menu shown as `menu`: a game, its game-over box and the table
    (a fresh table places the 0 points: the table is only shown), then out.
    Returns the exit code."""
    run.key("Return")
    run.wait_for_screen(lambda s: s.raw != menu.raw, what="the game instead of the menu")
    run.key("Escape")
    run.wait_for_screen(game_over_box_shown, what="the game-over box")
    run.key("space")
    table = run.wait_for_screen(highscore_table_shown, what="the high-score screen")
    if table.count_shade(AMBER, PROMPT, least=0.1) == 0:
        # The snake took a bottle before ESC: the table first asks for a name.
        run.key("Return")
        run.wait_for_screen(lambda s: s.count_shade(AMBER, PROMPT) > 40, what="the table's prompt after the name")
    run.key("space")
    wait_for_menu(run)
    run.key("Escape")
    return run.wait_exit()


def as_an_ordinary_user(test, run):
    """The program to start so that a folder's permissions bind the game: None (the game itself) when the
    test runs as an ordinary user; as root, a wrapper that runs the game as the user nobody. Skips the
    test when root has no setpriv to become nobody with."""
    if os.geteuid() != 0:
        return None
    if not os.path.exists("/usr/bin/setpriv"):
        test.skipTest("running as root without a private mount namespace or setpriv: "
                      "a folder's permissions do not bind root")
    for folder in (run.folder, os.path.join(run.folder, "bin"), os.path.join(run.folder, "home")):
        os.chmod(folder, 0o755)
    program = os.path.join(run.folder, "bin", "as-nobody")
    with open(program, "w") as out:
        out.write("#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups '%s' \"$@\"\n" % GAME)
    os.chmod(program, 0o755)
    return program


class ReadOnlyDataFolder(unittest.TestCase):
    """The game cannot write Data/: the new entry stays on screen from
    memory and the old table file is not touched. Only the log is writable,
    so that the player can read the board map."""

    def test_game_plays_and_keeps_the_placed_score_on_screen(self):
        with GameProcess(args=["-debug", "-nosound"]) as run:
            write_table(run.data, OLD_TABLE)
            open(os.path.join(run.data, "Debug.txt"), "w").close()
            old_bytes = read_bytes(os.path.join(run.data, "BramHS.dat"))
            if UNSHARE:
                # A read-only bind of Data, with the log bound over itself
                # before, so it stays writable.
                program = mount_launcher(run, "mount --bind Data Data\n"
                                              "mount --bind Data/Debug.txt Data/Debug.txt\n"
                                              "mount -o remount,bind,ro Data", UNSHARE)
            else:
                # As on a read-only file system, the table cannot be written
                # in place either.
                program = as_an_ordinary_user(self, run)
                os.chmod(os.path.join(run.data, "Debug.txt"), 0o666)
                os.chmod(os.path.join(run.data, "BramHS.dat"), 0o444)
                os.chmod(run.data, 0o555)
            try:
                run.start(program=program)
                expected = place_a_score(run)
                self.assertIn("HIGHSCORE:DRAW: Saving File: HS_FILE_NOT_FOUND", run.log())
                # Redrawn after the save: the rows all red again, the typed
                # name no longer amber.
                shown = run.wait_for_screen(lambda s: s.count((255, 205, 4), (0, 0, 640, 45)) > 100 and
                                            s.count((255, 205, 4), (0, 70, 640, 420)) == 0,
                                            what="the table after the save")
                run.key("space")
                wait_for_menu(run)
                run.key("Escape")
                self.assertEqual(run.wait_exit(), 0)
            finally:
                os.chmod(run.data, 0o755)
            self.assertEqual(read_bytes(os.path.join(run.data, "BramHS.dat")), old_bytes)
            self.assertEqual(sorted(os.listdir(run.data)), ["BramHS.dat", "Debug.txt", "bram.dat"])
        reference = table_screen(expected)
        # The same table, and beside the title the red notice of the failed save.
        self.assertEqual(region(shown, (0, 45, 640, 480)), region(reference, (0, 45, 640, 480)),
                         "the table shown is not the one with the new entry")
        self.assertGreater(shown.count((255, 0, 0), NOTICE), 20)
        self.assertEqual(reference.count((255, 0, 0), NOTICE), 0)


@unittest.skipUnless(UNSHARE, "needs a private mount namespace (unshare) for a small file system")
class FullDisk(unittest.TestCase):
    """Data/ is a small file system with no free block left when the table
    is saved: the save fails and the old table survives whole."""

    SETUP = """mount -t tmpfs -o size=256k bramwick-full Data
cp outside/BramHS.dat Data/
: > Data/bram.dat
: > Data/Debug.txt
mount --bind outside/bram.dat Data/bram.dat
mount --bind outside/Debug.txt Data/Debug.txt
dd if=/dev/zero of=Data/filler bs=4096 2>/dev/null || true
dd if=/dev/zero of=Data/filler2 bs=1 2>/dev/null || true"""

    def test_old_table_survives_a_save_on_a_full_disk(self):
        with GameProcess(args=["-debug", "-nosound"]) as run:
            outside = os.path.join(run.folder, "outside")
            os.rename(run.data, outside)
            os.makedirs(run.data)
            write_table(outside, OLD_TABLE)
            open(os.path.join(outside, "Debug.txt"), "w").close()
            old_bytes = read_bytes(os.path.join(outside, "BramHS.dat"))
            run.data = outside  # the log as the test sees it
            run.start(program=mount_launcher(run, self.SETUP, UNSHARE))
            # The game's own view of its Data folder, inside its namespace.
            game_data = "/proc/%d/cwd/Data" % run.process.pid
            wait_for_menu(run)
            self.assertIn("filler", os.listdir(game_data))
            self.assertEqual(read_bytes(os.path.join(game_data, "BramHS.dat")), old_bytes)
            place_a_score(run)
            self.assertIn("HIGHSCORE:DRAW: Saving File: HS_FILE_BAD_FORMAT", run.log())
            self.assertEqual(read_bytes(os.path.join(game_data, "BramHS.dat")), old_bytes)
            self.assertEqual(sorted(os.listdir(game_data)), ["BramHS.dat", "Debug.txt", "bram.dat", "filler",
                                                             "filler2"])
            run.key("space")
            wait_for_menu(run)
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)


class UnopenableDebugLog(unittest.TestCase):
    def test_a_folder_in_place_of_the_log_runs_as_without_debug(self):
        with GameProcess(args=["-debug", "-nosound"]) as run:
            os.makedirs(os.path.join(run.data, "Debug.txt"))
            run.start()
            menu = run.wait_for_screen(lambda s: s.count((255, 0, 0), (240, 194, 566, 332)) > 50,
                                       what="the main menu")
            self.assertEqual(play_a_game_and_quit(run, menu), 0)
            self.assertEqual(os.listdir(os.path.join(run.data, "Debug.txt")), [])


class LinkedDebugLog(unittest.TestCase):
    """A link at Data/Debug.txt could point anywhere the player may write: the
    game never follows it, says so once on standard error and runs without
    its log, through a game whose board maps would otherwise go there too."""

    def test_a_link_in_place_of_the_log_is_not_followed(self):
        for target_exists in (True, False):
            with self.subTest(target_exists=target_exists), GameProcess(args=["-debug", "-nosound"]) as run:
                target = os.path.join(run.folder, "elsewhere.txt")
                if target_exists:
                    open(target, "w").close()
                os.symlink(target, os.path.join(run.data, "Debug.txt"))
                run.start()
                menu = run.wait_for_screen(main_menu_shown, what="the main menu")
                self.assertEqual(play_a_game_and_quit(run, menu), 0)
                self.assertEqual(run.process.stderr.read().decode(),
                                 "bramwick: Data/Debug.txt is a link; no debug log is written\n")
                self.assertEqual(os.path.exists(target), target_exists)
                if target_exists:
                    self.assertEqual(os.path.getsize(target), 0)
                self.assertTrue(os.path.islink(os.path.join(run.data, "Debug.txt")))


def built_with_address_sanitizer():
    """AddressSanitizer reserves terabytes of address space: a limit on it stops the program at once."""
    with open(GAME, "rb") as f:
        return b"__asan_init" in f.read()


@unittest.skipIf(built_with_address_sanitizer(),
                 "not in this build: a limit on the address space stops AddressSanitizer itself")
class OutOfMemory(unittest.TestCase):
    """Start-up under limits on the address space from "the libraries barely
    load" to "the game starts": each ends with the message box (or one line
    on standard error when the library cannot start) and exit code 1, or in
    the main menu. Address-space layout randomisation is off, so that each
    limit fails at the same place on every run."""

    # Which limit fails where moves with the program's layout. With pixman
    # loaded, two limits stop inside the libraries themselves, where no
    # program can step in: at 25 MiB the library crashes inside allegro_init
    # (its own signal handler reports it), at 33 MiB libxcb waits for ever for
    # the reply to XGrabKeyboard. The list samples 26 and 34 instead.
    LIMITS_MIB = [18, 22, 24, 26, 27, 28, 29, 30, 32, 34, 36, 37, 38, 48]

    def launcher(self, run, limit_mib):
        path = os.path.join(run.folder, "bin", "limited-game")
        with open(path, "w") as out:
            out.write("#!/bin/sh\nexec setarch -R prlimit --as=%d '%s' \"$@\"\n" % (limit_mib << 20, GAME))
        os.chmod(path, 0o755)
        return path

    def test_start_up_under_a_memory_limit_fails_cleanly_or_starts(self):
        endings = set()
        for limit in self.LIMITS_MIB:
            with self.subTest(limit="%d MiB" % limit), GameProcess(args=["-nosound", "-debug"]) as run:
                run.start(program=self.launcher(run, limit))
                try:
                    code = run.process.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    self.assertIn("DATAFILE:All objects loaded OK!", run.log(), "neither started nor failed")
                    run.wait_for_screen(main_menu_shown, what="the main menu")
                    run.key("Escape")
                    code = run.wait_exit()
                    self.assertEqual(code, 0)
                    endings.add("started")
                    continue
                stderr = run.process.stderr.read().decode("latin-1")
                self.assertEqual(code, 1, "ended with %d; standard error: %s" % (code, stderr[-300:]))
                if run.message_box_text():
                    self.assertEqual(run.message_box_text().strip(), "Failed to initialize Bramwick")
                    endings.add("message box")
                else:
                    self.assertRegex(stderr, r"(^|\n)bramwick: [^\n]*\n$")
                    endings.add("standard error")
        # The limits reach both the library's start and the game's own start-up.
        self.assertEqual(endings, {"standard error", "message box", "started"})


def datafile_objects(data):
    """(name, first byte, end) of every object of a data file written with
    the password: properties, type, sizes and data, in file order."""
    key = PASSWORD.encode("ascii")
    plain = data[:4] + bytes(b ^ key[i % len(key)] for i, b in enumerate(data) if i >= 4)
    if plain[4:8] != b"ALL.":
        raise AssertionError("not a data file written with the password")
    count, offset = struct.unpack(">I", plain[8:12])[0], 12
    objects = []
    for _ in range(count):
        start, name = offset, ""
        while plain[offset:offset + 4] == b"prop":
            kind, size = plain[offset + 4:offset + 8], struct.unpack(">I", plain[offset + 8:offset + 12])[0]
            if kind == b"NAME":
                name = plain[offset + 12:offset + 12 + size].decode("latin-1")
            offset += 12 + size
        packed = struct.unpack(">i", plain[offset + 4:offset + 8])[0]
        offset += 12 + abs(packed)
        objects.append((name, start, offset))
    if offset != len(data):
        raise AssertionError("data file of %d bytes parsed to %d" % (len(data), offset))
    return objects


class TruncatedDataFile(unittest.TestCase):
    """The data file cut inside each object in turn: start-up fails with the
    message box and exit code 1, never with a signal."""

    def cuts(self, start, end):
        # Inside the object's header, inside its data, one byte short.
        return sorted({start + 6, start + (end - start) // 2, end - 1})

    def test_every_cut_ends_with_the_message_box(self):
        data = read_bytes(DATA_FILE)
        objects = datafile_objects(data)
        self.assertEqual(len(objects), 27)
        for name, start, end in objects:
            for cut in self.cuts(start, end):
                with self.subTest(object=name, cut=cut), GameProcess(args=["-nosound"], data_file=None) as run:
                    with open(os.path.join(run.data, "bram.dat"), "wb") as out:
                        out.write(data[:cut])
                    run.start()
                    code = run.wait_exit()
                    self.assertEqual(code, 1, "exit %d; stderr: %s" % (code, run.process.stderr.read()[-400:]))
                    self.assertEqual(run.message_box_text().strip(), "Failed to initialize Bramwick")


if __name__ == "__main__":
    unittest.main()

"""The installed game: `cmake --install` into a DESTDIR staging tree, what the
tree holds, and the `bramwick` launcher that gives every player a folder of
their own and never writes into the installed tree."""

import hashlib
import os
import shutil
import stat
import struct
import subprocess
import tempfile
import unittest
from xml.etree import ElementTree

from harness.autopilot import steer_to_bottle
from harness.build import ASSETS, DATA_FILE, GAME, PASSWORD, build_folder, cache_value
from harness.game_process import GameProcess
from harness.screens import move_highlight_to, set_speed
from harness.files import table_file_bytes

from test_startup import no_display_cases, without_display


BUILD = build_folder()
PROJECT_VERSION = cache_value("CMAKE_PROJECT_VERSION") if BUILD else None
PREFIX = "/opt/bramwick"
ICON_SIZES = (16, 32, 48, 64, 128)
EXPECTED_FILES = {
    "bin/bramwick",
    "lib/bramwick/bramwick",
    "share/bramwick/bram.dat",
    "share/applications/bramwick.desktop",
    "share/man/man6/bramwick.6.gz",
    "share/metainfo/org.example.bramwick.metainfo.xml",
    "share/doc/bramwick/copyright",
    "share/doc/bramwick/changelog.gz",
} | {"share/icons/hicolor/%dx%d/apps/bramwick.png" % (size, size) for size in ICON_SIZES}

SPEED = 3  # slow enough to answer every map with one key; a bottle is worth this many points
MAIN_MENU_BOX = (240, 194, 566, 332)

# Set up once for the module: the staging folder's name holds a space, so
# every path the launcher handles does too.
staging = None
root = None


def setUpModule():
    global staging, root
    if BUILD is None:
        raise unittest.SkipTest("BRAMWICK_EXE does not lie in a CMake build folder")
    staging = tempfile.mkdtemp(prefix="bramwick install ")
    root = install_into(staging)


def tearDownModule():
    if staging and not os.environ.get("BRAMWICK_KEEP_E2E"):
        shutil.rmtree(staging, ignore_errors=True)


def install_into(destdir):
    """Installs the build into `destdir` under PREFIX; returns the staged prefix."""
    subprocess.run(["cmake", "--install", BUILD, "--prefix", PREFIX], env=dict(os.environ, DESTDIR=destdir),
                   check=True, stdout=subprocess.DEVNULL)
    return destdir + PREFIX


def relative_files(top):
    found = set()
    for folder, _, files in os.walk(top):
        found |= {os.path.relpath(os.path.join(folder, name), top) for name in files}
    return found


def tree_listing(top):
    """Every folder, file and link under `top` with its mode, size, mtime and content hash."""
    listing = {}
    for folder, dirs, files in os.walk(top):
        for name in [""] + dirs + files:
            path = os.path.join(folder, name) if name else folder
            info = os.lstat(path)
            entry = [info.st_mode, info.st_size, info.st_mtime_ns]
            if stat.S_ISREG(info.st_mode):
                with open(path, "rb") as f:
                    entry.append(hashlib.sha256(f.read()).hexdigest())
            elif stat.S_ISLNK(info.st_mode):
                entry.append(os.readlink(path))
            listing[os.path.relpath(path, top)] = tuple(entry)
    return listing


def read_png_rgba(path):
    """(width, height, colour type, RGBA bytes) of a PNG, decoded by ImageMagick."""
    with open(path, "rb") as f:
        head = f.read(33)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise AssertionError("%s is no PNG" % path)
    width, height, _, colour_type = struct.unpack(">IIBB", head[16:26])
    pixels = subprocess.run(["convert", path, "-depth", "8", "RGBA:-"], stdout=subprocess.PIPE,
                            check=True).stdout
    return width, height, colour_type, pixels


def desktop_entry(path):
    entry = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if "=" in line and not line.startswith("#"):
                key, value = line.rstrip("\n").split("=", 1)
                entry[key] = value
    return entry


def decode_table(raw):
    """The high-score file's ten (name, score) records, the password's XOR taken off."""
    plain = bytes(b ^ ord(PASSWORD[i % len(PASSWORD)]) for i, b in enumerate(raw))
    records = []
    for at in range(0, len(plain), 20):
        name = plain[at:at + 16].split(b"\0", 1)[0].decode("latin-1")
        records.append((name, struct.unpack("<i", plain[at + 16:at + 20])[0]))
    return records


class InstalledTree(unittest.TestCase):
    def test_holds_program_data_launcher_entry_icons_and_manual_and_nothing_else(self):
        self.assertEqual(relative_files(root), EXPECTED_FILES)
        for program in ("bin/bramwick", "lib/bramwick/bramwick"):
            self.assertTrue(os.access(os.path.join(root, program), os.X_OK), program)
        with open(os.path.join(root, "share/bramwick/bram.dat"), "rb") as installed, open(DATA_FILE, "rb") as built:
            self.assertEqual(installed.read(), built.read())

    def test_desktop_entry_is_valid_and_names_the_launcher_and_the_icon(self):
        path = os.path.join(root, "share/applications/bramwick.desktop")
        check = subprocess.run(["desktop-file-validate", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               text=True)
        self.assertEqual((check.returncode, check.stdout), (0, ""))
        entry = desktop_entry(path)
        self.assertEqual(entry["Type"], "Application")
        self.assertIn("Game", entry["Categories"].split(";"))
        self.assertTrue(os.path.isfile(os.path.join(root, "bin", entry["Exec"].split()[0])))
        self.assertTrue(os.path.isfile(os.path.join(root, "share/icons/hicolor/48x48/apps", entry["Icon"] + ".png")))

    def test_appstream_metadata_is_valid_and_names_the_entry_the_command_the_licences_and_the_version(self):
        path = os.path.join(root, "share/metainfo/org.example.bramwick.metainfo.xml")
        check = subprocess.run(["appstreamcli", "validate", "--no-net", "--strict", path], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
        self.assertEqual(check.returncode, 0, check.stdout)
        component = ElementTree.parse(path).getroot()
        self.assertEqual(component.get("type"), "desktop-application")
        self.assertEqual(component.findtext("id") + ".metainfo.xml", os.path.basename(path))
        self.assertTrue(os.path.isfile(os.path.join(root, "share/applications", component.findtext("launchable"))))
        self.assertTrue(os.path.isfile(os.path.join(root, "bin", component.findtext("provides/binary"))))
        self.assertEqual(component.findtext("project_license"), "MIT AND Bitstream-Vera")
        self.assertEqual(component.find("content_rating").get("type"), "oars-1.1")
        self.assertEqual(component.find("releases/release").get("version"), PROJECT_VERSION)
        screenshot = component.findtext("screenshots/screenshot/image")
        self.assertTrue(os.path.isfile(os.path.join(ASSETS, os.path.basename(screenshot))), screenshot)

    def test_icons_are_pngs_of_their_size_showing_the_green_snake_on_a_clear_ground(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                width, height, colour_type, pixels = read_png_rgba(
                    os.path.join(root, "share/icons/hicolor/%dx%d/apps/bramwick.png" % (size, size)))
                self.assertEqual((width, height, colour_type), (size, size, 6))
                self.assertEqual(len(pixels), size * size * 4)
                quads = [pixels[i:i + 4] for i in range(0, len(pixels), 4)]
                opaque = [q for q in quads if q[3] == 255]
                clear = [q for q in quads if q[3] == 0]
                self.assertTrue(0.2 < len(opaque) / len(quads) < 0.8, len(opaque))
                self.assertGreater(len(clear), len(quads) // 5)
                magenta = [q for q in opaque if q[0] > 200 and q[1] < 60 and q[2] > 200]
                self.assertEqual(magenta, [])
                green = [q for q in opaque if q[1] > q[0] and q[1] > q[2]]
                self.assertGreater(len(green), len(opaque) // 2)

    def test_manual_page_renders_without_warnings_and_describes_options_controls_and_files(self):
        page = subprocess.run(["man", "--warnings", "-l", os.path.join(root, "share/man/man6/bramwick.6.gz")],
                              env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MANPAGER="cat", PAGER="cat"),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.assertEqual((page.returncode, page.stderr), (0, ""))
        lines = page.stdout.split("\n")
        headings = [line for line in lines if line and line[0].isupper() and line == line.upper()]
        for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "CONTROLS", "FILES", "ENVIRONMENT"):
            self.assertIn(heading, headings)
        for text in ("bramwick [-debug] [-nosound]", "-debug", "-nosound", "-window", "-scale N",
                     "Data/bram.dat", "Data/BramHS.dat",
                     "Data/Debug.txt", "XDG_DATA_HOME", "Esc", "Space", "Backspace"):
            self.assertIn(text, page.stdout)
        self.assertLessEqual(max(len(line) for line in lines), 80)


# ---- The launcher ----------------------------------------------------------

def player_run(data_home, home=None, args=("-debug", "-nosound")):
    """A GameProcess whose log and Data are the player folder the launcher makes."""
    run = GameProcess(args=list(args), data_file=None)
    if data_home is None:
        run.env.pop("XDG_DATA_HOME", None)
    else:
        run.env["XDG_DATA_HOME"] = data_home
    if home is not None:
        run.env["HOME"] = home
    return run


def point_at_player_folder(run, folder):
    run.data = os.path.join(folder, "Data")


def start_and_wait_for_menu(run, launcher):
    run.start(program=launcher)
    run.wait_for_log("DATAFILE:All objects loaded OK!\n", timeout=30)
    run.wait_for_screen(lambda s: s.count((255, 0, 0), MAIN_MENU_BOX) > 50, what="the main menu")


def quit_from_menu(test, run):
    run.key("Escape")
    test.assertEqual(run.wait_exit(), 0)


def play_until_a_bottle(run, attempts=3):
    """Plays games from the main menu (New Game highlighted) until one scores.

    Returns the log offset where the scoring game starts, None when none scored."""
    for _ in range(attempts):
        since = len(run.log())
        run.key("Return")
        run.wait_for_log("GAME:Installing Timer:", after=since)
        try:
            steer_to_bottle(run, timeout=90, after=since)
            return since
        except AssertionError:
            if "GAME:PLANSZA: Snake dies!" not in run.log()[since:]:
                raise
        # A dead snake with no points: the game-over box, then the table.
        run.key("space")
        run.wait_for_log("Passed to highscores with 0 points", after=since)
        run.key("space")
        run.wait_for_screen(lambda s: s.count((255, 0, 0), MAIN_MENU_BOX) > 50, what="the main menu")
    return None


class LauncherPlays(unittest.TestCase):
    def setUp(self):
        self.homes = tempfile.mkdtemp(prefix="bramwick players ")
        self.launcher = os.path.join(root, "bin/bramwick")
        self.installed_before = tree_listing(root)

    def tearDown(self):
        shutil.rmtree(self.homes, ignore_errors=True)

    def play_and_enter(self, data_home, name):
        """Through the launcher: a game of one bottle or more, its entry typed as `name`, then Exit."""
        with player_run(data_home) as run:
            point_at_player_folder(run, os.path.join(data_home, "bramwick"))
            start_and_wait_for_menu(run, self.launcher)
            set_speed(run, SPEED)
            move_highlight_to(run, 0)
            since = play_until_a_bottle(run)
            self.assertIsNotNone(since, "the snake never reached a bottle")
            # ESC ends the game, unless the snake ran into something first.
            run.key("Escape")
            run.wait_for_log("GAME_QUIT", after=since)
            run.key("space")
            run.wait_for_log("GAME:HIGHSCORE: Player passed to highscores!", after=since)
            run.type_text(name)
            run.key("Return")
            run.wait_for_log("HIGHSCORE:DRAW: Saving File: HS_FILE_OK", after=since)
            run.key("space")
            run.wait_for_screen(lambda s: s.count((255, 0, 0), MAIN_MENU_BOX) > 50, what="the main menu")
            quit_from_menu(self, run)

    def test_two_players_keep_their_own_tables_and_the_installed_tree_stays_unchanged(self):
        ada_home = os.path.join(self.homes, "ada data")
        ada = os.path.join(ada_home, "bramwick")
        self.play_and_enter(ada_home, "Ada")
        table_path = os.path.join(ada, "Data", "BramHS.dat")
        with open(table_path, "rb") as f:
            ada_table = f.read()
        self.assertEqual(len(ada_table), 200)
        self.assertEqual(decode_table(ada_table)[0], ("Ada", SPEED))
        link = os.path.join(ada, "Data", "bram.dat")
        self.assertTrue(os.path.islink(link))
        self.assertEqual(os.path.realpath(link), os.path.realpath(os.path.join(root, "share/bramwick/bram.dat")))

        bob_home = os.path.join(self.homes, "bob data")
        bob = os.path.join(bob_home, "bramwick")
        with player_run(bob_home) as run:
            point_at_player_folder(run, bob)
            start_and_wait_for_menu(run, self.launcher)
            run.key("Return")
            run.wait_for_log("GAME:FRAME: Doing Frame 1")
            run.key("Escape")
            run.wait_for_log("GAME_QUIT")
            run.key("space")
            run.wait_for_log("Passed to highscores with 0 points")
            run.key("space")
            run.wait_for_screen(lambda s: s.count((255, 0, 0), MAIN_MENU_BOX) > 50, what="the main menu")
            quit_from_menu(self, run)
            self.assertEqual(run.log().count("Session started: "), 1)
        self.assertFalse(os.path.exists(os.path.join(bob, "Data", "BramHS.dat")))
        with open(table_path, "rb") as f:
            self.assertEqual(f.read(), ada_table)
        self.assertEqual(tree_listing(root), self.installed_before)

    def test_a_replay_named_relatively_is_taken_from_the_folder_the_command_started_in(self):
        ada_home = os.path.join(self.homes, "ada data")
        ada = os.path.join(ada_home, "bramwick")
        self.play_and_enter(ada_home, "Ada")
        env = dict(os.environ, XDG_DATA_HOME=ada_home)
        # A bug report's replay, in a folder of the player's own.
        report = os.path.join(self.homes, "bug report")
        os.makedirs(report)
        shutil.copy(os.path.join(ada, "Data", "LastGame.replay"), report)
        code, out, err = answer_without_display(self.launcher, ["-check-replay", "LastGame.replay"], report, env)
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(out.startswith("score: %d\n" % SPEED), out)
        # The player's folder holds a LastGame.replay too: it is not the one meant.
        code, out, err = answer_without_display(self.launcher, ["-check-replay", "Missing.replay"], report, env)
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, "bramwick: %s: cannot be opened\n" % os.path.join(report, "Missing.replay"))
        code, out, err = answer_without_display(self.launcher, ["-check-replay", "LastGame.replay"], self.homes, env)
        self.assertEqual(err, "bramwick: %s: cannot be opened\n" % os.path.join(self.homes, "LastGame.replay"))
        # The entry's replay, named from the player's folder, is checked against the table.
        replays = os.listdir(os.path.join(ada, "Data", "Replays"))
        self.assertEqual(len(replays), 1)
        entry_replay = os.path.join("Data", "Replays", replays[0])
        code, out, err = answer_without_display(self.launcher, ["-check-replay", entry_replay], ada, env)
        self.assertEqual((code, err), (0, ""))
        with open(os.path.join(ada, "Data", "BramHS.dat"), "wb") as table:
            table.write(table_file_bytes([("Old %d" % i, 1) for i in range(10)]))
        code, out, err = answer_without_display(self.launcher, ["-check-replay", entry_replay], ada, env)
        self.assertEqual(code, 1)
        self.assertEqual(err, "bramwick: %s: inconsistent: no entry of the high-score table has its name and score\n"
                         % os.path.join(ada, entry_replay))


class LauncherFindsItsWay(unittest.TestCase):
    """Starts the game and leaves at the main menu: where the player folder lies and what it links to."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="bramwick launcher ")

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def moved_copy(self, name):
        copy = os.path.join(self.scratch, name)
        shutil.copytree(root, copy, symlinks=True)
        return copy

    def test_a_stale_link_from_a_moved_installation_is_replaced(self):
        data_home = os.path.join(self.scratch, "data home")
        player = os.path.join(data_home, "bramwick")
        os.makedirs(os.path.join(player, "Data"))
        link = os.path.join(player, "Data", "bram.dat")
        cases = [("dangling", os.path.join(self.scratch, "gone", "bram.dat")),
                 ("older installation", os.path.join(root, "share/bramwick/bram.dat"))]
        for what, old_target in cases:
            with self.subTest(what):
                if os.path.lexists(link):
                    os.remove(link)
                os.symlink(old_target, link)
                copy = self.moved_copy("moved copy %d" % len(os.listdir(self.scratch)))
                with player_run(data_home) as run:
                    point_at_player_folder(run, player)
                    start_and_wait_for_menu(run, os.path.join(copy, "bin/bramwick"))
                    quit_from_menu(self, run)
                self.assertEqual(os.readlink(link), os.path.join(copy, "share/bramwick/bram.dat"))

    def test_player_folder_follows_xdg_rules_and_a_linked_launcher_finds_the_tree(self):
        home = os.path.join(self.scratch, "a home")
        linked = os.path.join(self.scratch, "my bin", "bramwick")
        os.makedirs(os.path.dirname(linked))
        os.symlink(os.path.join(root, "bin/bramwick"), linked)
        cases = [("unset", None), ("empty", ""), ("relative", "relative/data")]
        for what, data_home in cases:
            with self.subTest(XDG_DATA_HOME=what):
                player = os.path.join(home, ".local", "share", "bramwick")
                shutil.rmtree(home, ignore_errors=True)
                with player_run(data_home, home=home) as run:
                    point_at_player_folder(run, player)
                    start_and_wait_for_menu(run, linked)
                    quit_from_menu(self, run)
                    # The launcher was started in run.folder: a relative
                    # XDG_DATA_HOME would have landed there.
                    self.assertFalse(os.path.exists(os.path.join(run.folder, "relative")))
                self.assertEqual(os.readlink(os.path.join(player, "Data", "bram.dat")),
                                 os.path.join(root, "share/bramwick/bram.dat"))

    def test_a_missing_data_file_is_reported_and_the_game_not_started(self):
        copy = self.moved_copy("no data")
        os.remove(os.path.join(copy, "share/bramwick/bram.dat"))
        data_home = os.path.join(self.scratch, "data home")
        with player_run(data_home) as run:
            run.start(program=os.path.join(copy, "bin/bramwick"))
            self.assertEqual(run.wait_exit(), 1)
            error = run.process.stderr.read().decode()
            self.assertIn("data file", error)
            self.assertIn(os.path.join(copy, "bin/../share/bramwick/bram.dat"), error)
            self.assertIn("is missing", run.message_box_text())
        self.assertFalse(os.path.exists(data_home))

    def test_without_an_x_display_the_game_says_so_and_the_launcher_returns_1(self):
        for what, display, message in no_display_cases():
            with self.subTest(DISPLAY=what), player_run(os.path.join(self.scratch, "data home")) as run:
                without_display(run, display)
                run.start(program=os.path.join(root, "bin/bramwick"))
                self.assertEqual(run.wait_exit(), 1)
                self.assertEqual(run.process.stderr.read().decode(), message + "\n")
                self.assertEqual(run.message_box_text(), "")


def answer_without_display(command, args, cwd, env=None):
    """Runs `command` with `args` and no X display: (exit code, stdout, stderr)."""
    env = dict(os.environ if env is None else env)
    env.pop("DISPLAY", None)
    env.pop("XAUTHORITY", None)
    done = subprocess.run([command] + list(args), cwd=cwd, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, timeout=30)
    return done.returncode, done.stdout, done.stderr


class AnswersOnTheTerminal(unittest.TestCase):
    """--help, -h, --version and a replay option without its file, from the build's program and from the
    installed command: answered at once, without a display; the command makes no player's folder for them."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="bramwick answers ")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.data_home = os.path.join(self.scratch, "data home")
        self.env = dict(os.environ, XDG_DATA_HOME=self.data_home)
        self.commands = [("program", GAME), ("command", os.path.join(root, "bin/bramwick"))]

    def test_help_prints_the_options_the_files_and_the_players_folder(self):
        for what, command in self.commands:
            for args in (["--help"], ["-h"], ["-debug", "-window", "--help"]):
                with self.subTest(what, args=args):
                    code, out, err = answer_without_display(command, args, self.scratch, self.env)
                    self.assertEqual((code, err), (0, ""))
                    self.assertTrue(out.startswith("Usage: bramwick "), out)
                    for text in ("-debug", "-nosound", "-window", "-scale N", "-replay FILE", "-check-replay FILE",
                                 "--version", "Data/BramHS.dat", "Data/LastGame.replay", "$XDG_DATA_HOME/bramwick",
                                 "Your player's folder: %s\n" % os.path.join(self.data_home, "bramwick")):
                        self.assertIn(text, out)
        self.assertFalse(os.path.exists(self.data_home))

    def test_version_prints_the_projects_version(self):
        for what, command in self.commands:
            with self.subTest(what):
                code, out, err = answer_without_display(command, ["--version"], self.scratch, self.env)
                self.assertEqual((code, out, err), (0, "bramwick %s\n" % PROJECT_VERSION, ""))
        self.assertFalse(os.path.exists(self.data_home))

    def test_a_replay_option_without_its_file_is_an_error(self):
        for what, command in self.commands:
            for args in (["-replay"], ["-check-replay"], ["-debug", "-check-replay"]):
                with self.subTest(what, args=args):
                    code, out, err = answer_without_display(command, args, self.scratch, self.env)
                    self.assertEqual((code, out), (1, ""))
                    self.assertEqual(err, "bramwick: %s needs a FILE (bramwick --help shows the options)\n"
                                     % args[-1])

    def test_help_after_a_replay_option_is_its_file(self):
        for what, command in self.commands:
            with self.subTest(what):
                code, out, err = answer_without_display(command, ["-check-replay", "--help"], self.scratch,
                                                        self.env)
                self.assertEqual((code, out), (1, ""))
                self.assertIn("--help: cannot be opened", err)


if __name__ == "__main__":
    unittest.main()

"""The game's window on a desktop: the close button, a lost focus, its icon and class.

A window manager closes a window by sending it WM_DELETE_WINDOW; here the
test sends it the same way (x_window.send_close). The focus is moved to a
second window, an xclock beside the game on a screen larger than the game's.
"""

import os
import subprocess
import time
import unittest

from game_harness import (AMBER, CREDITS_GREEN, OPTIONS_X, OPTIONS_Y, RED, WHITE, GameRun, decode_highscores,
                          game_over_box_shown, highscore_table_shown, main_menu_shown, move_highlight_to,
                          open_main_menu, press_and_wait, reach_name_entry, set_speed, wait_until)
from test_game import frames, paused_shown
import x_window

RULE = "-" * 36
ICON = os.environ.get("BRAMWICK_ICON", "")
LARGE_SCREEN = (1024, 768)
NAME_BOX = (80, 50, 400, 93)  # the first row's name column of the high-score table


def game_window(run):
    """The window the game names "Bramwick": the one that carries its class, icon and protocols."""
    return wait_until(lambda: next((w for w, name, _, _ in x_window.windows(run.env) if name == "Bramwick"), None),
                      20, "the game's window")


def picture_window(run):
    """The 640x480 window that shows the game's picture and takes its keys."""
    return next(w for w, _, width, height in x_window.windows(run.env) if (width, height) == (640, 480))


def close_window(run):
    x_window.send_close(run.env["DISPLAY"], game_window(run))


def last_frame(run):
    numbers = frames(run.log())
    return numbers[-1] if numbers else 0


def assert_ended_as_exit_game(test, run):
    """Exit code 0 and a log that ends as "Exit Game" ends it: the quit line, then the finish banner."""
    test.assertEqual(run.wait_exit(), 0)
    lines = run.log().split("\n")
    test.assertEqual(lines[-5], "GAME: Quit!")
    test.assertEqual(lines[-4], RULE)
    test.assertTrue(lines[-3].startswith("Session finished: "), lines[-3])
    test.assertEqual(lines[-2:], [RULE, ""])
    test.assertEqual(run.log().count("GAME: Quit!"), 1)


# -- how to reach each screen from the main menu -----------------------------

def options_menu(run):
    move_highlight_to(run, 2)
    press_and_wait(run, "Right", lambda s: s.count_shade(RED, (OPTIONS_X, OPTIONS_Y, OPTIONS_X + 20,
                                                                 OPTIONS_Y + 23)) > 10, "the options menu")


def speed_editor(run):
    options_menu(run)
    press_and_wait(run, "Return", lambda s: s.count(WHITE, (OPTIONS_X, OPTIONS_Y, OPTIONS_X + 186,
                                                            OPTIONS_Y + 23)) > 100, "the speed editor")


def credits(run):
    move_highlight_to(run, 3)
    press_and_wait(run, "Return", lambda s: s.count(CREDITS_GREEN, (0, 0, 640, 480)) > 100, "the credits")


def slow_game(run):
    """A game at speed 2 (three steps a second), so that it is still running when the window closes."""
    set_speed(run, 2)
    move_highlight_to(run, 0)
    run.key("Return")
    run.wait_for_log("GAME:FRAME: Doing Frame 2\n")


def paused_game(run):
    slow_game(run)
    press_and_wait(run, "p", paused_shown, "the pause screen")


def game_over_box(run):
    run.key("Return")  # speed 10: up into the wall within a second
    run.wait_for_log("GAME:PLANSZA: Snake dies!")
    run.wait_for_screen(game_over_box_shown, what="the game-over box")


def highscore_table(run):
    move_highlight_to(run, 1)
    press_and_wait(run, "Return", highscore_table_shown, "the high-score table")


class CloseButton(unittest.TestCase):
    def test_the_close_button_ends_the_program_from_every_screen(self):
        screens = [("main menu", lambda run: None), ("options menu", options_menu),
                   ("speed editor", speed_editor), ("credits", credits), ("running game", slow_game),
                   ("paused game", paused_game), ("game-over box", game_over_box),
                   ("high-score table", highscore_table)]
        for name, reach in screens:
            with self.subTest(screen=name), GameRun(args=["-nosound", "-debug"]) as run:
                open_main_menu(run)
                reach(run)
                close_window(run)
                assert_ended_as_exit_game(self, run)
                log = run.log()
                # A game cut short by the close is abandoned: no step after it, no high score.
                self.assertNotIn("GAME:HIGHSCORE:", log)
                self.assertFalse(os.path.exists(os.path.join(run.data, "BramHS.dat")))
                if name == "running game":
                    self.assertNotIn("Snake dies!", log)

    def test_closing_during_name_entry_keeps_the_name_typed_so_far(self):
        with GameRun(args=["-nosound", "-debug"]) as run:
            open_main_menu(run)
            points, place, bonuses = reach_name_entry(run)
            self.assertEqual((points, place), (2 * bonuses, 0))
            run.type_text("Ada")
            run.wait_for_screen(lambda s: s.count_shade(AMBER, NAME_BOX) > 150, what="the typed name")
            close_window(run)
            assert_ended_as_exit_game(self, run)
            self.assertIn("HIGHSCORE:DRAW: Saving File: HS_FILE_OK\n", run.log())
            entries = decode_highscores(os.path.join(run.data, "BramHS.dat"))
            self.assertEqual(entries[0], ("Ada", 2 * bonuses))
            self.assertEqual(len(entries), 10)


class LostFocus(unittest.TestCase):
    def test_a_lost_focus_pauses_a_running_game_only_and_the_theme_plays_on(self):
        with GameRun(args=["-debug"], capture_sound=True, screen_size=LARGE_SCREEN) as run:
            open_main_menu(run)
            picture = picture_window(run)
            clock = subprocess.Popen(["xclock", "-geometry", "100x100+900+650"], env=run.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                other = wait_until(lambda: next((w for w, name, _, _ in x_window.windows(run.env)
                                                 if name == "xclock"), None), 20, "the xclock window")
                self.play_through_focus_changes(run, picture, other)
            finally:
                clock.kill()
                clock.wait()

    def focus(self, run, window):
        subprocess.run(["xdotool", "windowfocus", str(window)], env=run.env, check=True)

    def play_through_focus_changes(self, run, picture, other):
        # In the menu a lost focus changes nothing, and the next game does not start paused.
        self.focus(run, other)
        self.focus(run, picture)
        # Speed 1: one step a second, so that the game is still running when
        # the focus goes, even on a slow machine.
        set_speed(run, 1)
        move_highlight_to(run, 0)
        run.key("Return")
        run.wait_for_log("GAME:FRAME: Doing Frame 2\n")
        self.assertFalse(paused_shown(run.screenshot()))

        # Mid-game: the pause screen, as P shows it, and no step while it is up.
        self.focus(run, other)
        run.wait_for_screen(paused_shown, what="the pause screen after the focus went")
        paused_at = last_frame(run)
        sound_before = len(run.captured_sound())
        left = time.monotonic()
        run.wait_for_screen(lambda s: paused_shown(s) and time.monotonic() - left > 2.5,
                            what="the pause screen a second later")
        self.assertEqual(last_frame(run), paused_at)
        # The theme plays on in the background.
        wait_until(lambda: len(run.captured_sound()) > sound_before + 44100, 20, "more of the theme")

        # The focus comes back: still paused until P.
        self.focus(run, picture)
        back = time.monotonic()
        run.wait_for_screen(lambda s: paused_shown(s) and time.monotonic() - back > 2.5,
                            what="the pause screen after the focus came back")
        self.assertEqual(last_frame(run), paused_at)
        run.key("p")
        run.wait_for_log("GAME:FRAME: Doing Frame %d\n" % (paused_at + 1))
        self.assertFalse(paused_shown(run.screenshot()))

        run.key("Escape")
        run.wait_for_screen(game_over_box_shown, what="the game-over box")
        run.key("space")
        run.wait_for_screen(highscore_table_shown, what="the high-score table")
        # The box and the table stay as they are when the focus goes.
        self.focus(run, other)
        self.focus(run, picture)
        press_and_wait(run, "space", main_menu_shown, "the main menu")
        run.key("Escape")
        self.assertEqual(run.wait_exit(), 0)


class WindowIdentity(unittest.TestCase):
    def test_the_window_carries_the_games_icon_and_the_class_of_the_desktop_entry(self):
        with GameRun(args=["-nosound"]) as run:
            open_main_menu(run)
            window = game_window(run)
            self.assertIn('WM_CLASS(STRING) = "bramwick", "Bramwick"', x_window.xprop(run.env, window, "WM_CLASS"))
            with open(os.path.join(os.path.dirname(__file__), "..", "..", "assets", "desktop",
                                   "bramwick.desktop")) as entry:
                self.assertIn("\nStartupWMClass=Bramwick\n", entry.read())

            pixmap, mask = x_window.icon_pixmaps(run.env, window)
            self.assertIsNotNone(pixmap)
            self.assertIsNotNone(mask)
            width, height, colours = x_window.drawable_pixels(run.env["DISPLAY"], pixmap)
            _, _, shape = x_window.drawable_pixels(run.env["DISPLAY"], mask)
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)

        # Pixel for pixel the 32x32 desktop icon: its colours where it is opaque, see-through elsewhere.
        rgba = subprocess.run(["convert", ICON, "-depth", "8", "rgba:-"], stdout=subprocess.PIPE,
                              check=True).stdout
        self.assertEqual((width, height), (32, 32))
        opaque, wrong = 0, []
        for y in range(32):
            for x in range(32):
                r, g, b, a = rgba[(y * 32 + x) * 4:(y * 32 + x + 1) * 4]
                opaque += 1 if a else 0
                if shape[y][x] != (1 if a else 0) or (a and colours[y][x] != (r << 16) | (g << 8) | b):
                    wrong.append((x, y))
        self.assertEqual(wrong[:10], [])
        self.assertGreater(opaque, 200)


if __name__ == "__main__":
    unittest.main()

"""The game's window on a desktop: a lost focus, its icon and its class.

The focus is moved to a second window, an xclock beside the game on a screen
larger than the game's, as a window manager moves it.
"""

import os
import subprocess
import time
import unittest

from harness import x_window
from harness.build import ICON
from harness.game_process import GameProcess
from harness.screens import (game_over_box_shown, highscore_table_shown, main_menu_shown, move_highlight_to,
                             open_main_menu, paused_shown, press_and_wait, set_speed)
from harness.waiting import wait_until
from test_game import frames

LARGE_SCREEN = (1024, 768)


def last_frame(run):
    numbers = frames(run.log())
    return numbers[-1] if numbers else 0


class LostFocus(unittest.TestCase):
    def test_a_lost_focus_pauses_a_running_game_only_and_the_theme_plays_on(self):
        with GameProcess(args=["-debug", "-scale", "1"], capture_sound=True, screen_size=LARGE_SCREEN,
                     shared_screen=True) as run:
            open_main_menu(run)
            picture = x_window.picture_window(run.env, LARGE_SCREEN)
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
        with GameProcess(args=["-nosound"]) as run:
            open_main_menu(run)
            window = x_window.game_window(run.env)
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

"""Keys that mean the same on every screen: keypad Enter acts as Enter, M silences the tune and
brings it back, F11 and Alt+Enter switch between the full screen and a window."""

import os
import re
import subprocess
import time
import unittest

from harness import x_window
from harness.board import board_maps
from harness.files import decode_highscores
from harness.game_process import GameProcess
from harness.play import reach_name_entry
from harness.screens import (AMBER, CREDITS_GREEN, OPTIONS_X, OPTIONS_Y, RED, WHITE, main_menu_shown, move_highlight_to,
                             open_main_menu, paused_shown, press_and_wait, set_speed)
from harness.waiting import wait_until
from test_close_button import assert_ended_as_exit_game, close_window
from test_sound import SILENCE, main_menu_shown as menu_heard_shown

TO_WINDOW = "GRAPHICS:Display switched to window\n"
TO_FULL_SCREEN = "GRAPHICS:Display switched to full screen\n"
SWITCH_KEYS = ("F11", "alt+Return", "F11", "alt+KP_Enter")

NAME_BOX = (80, 50, 400, 93)  # the first row's name column of the high-score table
SPEED_ROW = (OPTIONS_X, OPTIONS_Y, OPTIONS_X + 186, OPTIONS_Y + 23)


def options_menu_shown(shot):
    return shot.count_shade(RED, (OPTIONS_X, OPTIONS_Y, OPTIONS_X + 20, OPTIONS_Y + 23)) > 10


def speed_editor_shown(shot):
    return shot.count(WHITE, SPEED_ROW) > 100


class KeypadEnter(unittest.TestCase):
    def test_keypad_enter_opens_rows_and_ends_the_speed_editor(self):
        with GameProcess(args=["-nosound", "-debug"]) as run:
            open_main_menu(run)
            move_highlight_to(run, 3)
            press_and_wait(run, "KP_Enter", lambda s: s.count(CREDITS_GREEN, (0, 0, 640, 480)) > 100,
                           "the credits")
            press_and_wait(run, "Escape", lambda s: main_menu_shown(s, 3), "the main menu after the credits")
            move_highlight_to(run, 2)
            press_and_wait(run, "KP_Enter", options_menu_shown, "the options menu")
            press_and_wait(run, "KP_Enter", speed_editor_shown, "the speed editor")
            press_and_wait(run, "KP_Enter", lambda s: not speed_editor_shown(s) and options_menu_shown(s),
                           "the options menu after the editor")
            run.key("Escape")
            run.wait_for_screen(lambda s: main_menu_shown(s, 2), what="the main menu after the options")
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)

    def test_keypad_enter_ends_the_name(self):
        with GameProcess(args=["-nosound", "-debug"]) as run:
            open_main_menu(run)
            points, place, _ = reach_name_entry(run)
            self.assertEqual(place, 0)
            run.type_text("Ada")
            run.wait_for_screen(lambda s: s.count_shade(AMBER, NAME_BOX) > 150, what="the typed name")
            run.key("KP_Enter")
            run.wait_for_log("HIGHSCORE:DRAW: Saving File: HS_FILE_OK\n")
            entries = decode_highscores(os.path.join(run.data, "BramHS.dat"))
            self.assertEqual(entries[0], ("Ada", points))
            press_and_wait(run, "space", main_menu_shown, "the main menu after the table")
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)


def switch_lines(log):
    return re.findall(r"^GRAPHICS:Display switched to (window|full screen)$", log, re.M)


def switch(run, key):
    """Presses a switch key and waits for its log line; the window is first, as the game starts on the
    full screen. Returns the offset after the line."""
    before = len(switch_lines(run.log()))
    start = len(run.log())
    run.key(key)
    wanted = TO_WINDOW if before % 2 == 0 else TO_FULL_SCREEN
    end = run.wait_for_log(wanted, after=start)
    run.settle()
    return end


def frame_numbers(log):
    return [int(n) for n in re.findall(r"^GAME:FRAME: Doing Frame (\d+)$", log, re.M)]


def changed_cells(rows_a, rows_b):
    return sum(a != b for row_a, row_b in zip(rows_a, rows_b) for a, b in zip(row_a, row_b))


class DisplaySwitch(unittest.TestCase):
    def test_switches_in_the_menu_keep_it_and_the_close_button_still_closes(self):
        with GameProcess(args=["-nosound", "-debug"]) as run:
            open_main_menu(run)
            move_highlight_to(run, 1)
            for key in SWITCH_KEYS:
                switch(run, key)
                # The picture is shown whole on the new mode, and the menu still answers.
                run.wait_for_screen(lambda s: main_menu_shown(s, 1), what="the menu after %s" % key)
            self.assertEqual(switch_lines(run.log()), ["window", "full screen"] * 2)
            # A plain Enter after Alt+Enter is Enter again: the Highscores row opens.
            press_and_wait(run, "Down", lambda s: main_menu_shown(s, 2), "Options highlighted")
            switch(run, "alt+Return")
            press_and_wait(run, "Return", lambda s: s.count_shade(
                RED, (OPTIONS_X, OPTIONS_Y, OPTIONS_X + 20, OPTIONS_Y + 23)) > 10, "the options menu")
            self.assertEqual(len(switch_lines(run.log())), 5)
            close_window(run)
            assert_ended_as_exit_game(self, run)

    def test_a_running_game_keeps_its_board_and_pace(self):
        with GameProcess(args=["-nosound", "-debug"]) as run:
            open_main_menu(run)
            set_speed(run, 1)  # a step a second
            move_highlight_to(run, 0)
            run.key("Return")
            run.wait_for_log("GAME:FRAME: Doing Frame 2\n")
            # Each round turns the snake a quarter, so that it goes round a square clear of the walls.
            for key, turn in zip(SWITCH_KEYS, ("Left", "Down", "Right", "Up")):
                run.key(turn)
                end = switch(run, key)
                switched_at = time.monotonic()
                last = frame_numbers(run.log())[-1]
                # Three more steps come at the game's pace (the first may come at once, the other two a
                # second apart): no burst of missed steps after the switch.
                run.wait_for_log("GAME:FRAME: Doing Frame %d\n" % (last + 3), after=end)
                self.assertGreater(time.monotonic() - switched_at, 2 - 0.15)
                log = run.log()
                numbers = frame_numbers(log)
                self.assertEqual(numbers, list(range(1, len(numbers) + 1)), "frames went on one by one")
                # The board after the switch is the one before it, at most one step on.
                line_start = end - len(TO_WINDOW if log[:end].endswith(TO_WINDOW) else TO_FULL_SCREEN)
                maps = board_maps(log)
                before = [rows for offset, _, rows in maps if offset <= line_start][-1]
                after = next(rows for offset, _, rows in maps if offset > end)
                self.assertLessEqual(changed_cells(before, after), 4)
            log = run.log()
            self.assertNotIn("GAME:STALL", log)
            self.assertNotIn("Snake dies", log)
            close_window(run)
            assert_ended_as_exit_game(self, run)

    def test_after_switches_a_lost_focus_still_pauses_a_running_game(self):
        screen = (1024, 768)
        with GameProcess(args=["-nosound", "-debug", "-scale", "1"], screen_size=screen, shared_screen=True) as run:
            open_main_menu(run)
            for key in ("F11", "alt+Return", "F11", "alt+Return"):
                switch(run, key)
            clock = subprocess.Popen(["xclock", "-geometry", "100x100+900+650"], env=run.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                other = wait_until(lambda: next((w for w, name, _, _ in x_window.windows(run.env)
                                                 if name == "xclock"), None), 20, "the xclock window")
                set_speed(run, 1)  # a step a second: still running when the focus goes
                move_highlight_to(run, 0)
                run.key("Return")
                run.wait_for_log("GAME:FRAME: Doing Frame 2\n")
                subprocess.run(["xdotool", "windowfocus", str(other)], env=run.env, check=True)
                run.wait_for_screen(paused_shown, what="the pause screen after the focus went")
            finally:
                clock.kill()
                clock.wait()
            close_window(run)
            assert_ended_as_exit_game(self, run)

    def test_a_name_being_typed_keeps_its_letters_and_m_is_a_letter_there(self):
        with GameProcess(args=["-debug"], capture_sound=True) as run:
            open_main_menu(run)
            points, place, _ = reach_name_entry(run)
            self.assertEqual(place, 0)
            run.type_text("Ad")
            run.wait_for_screen(lambda s: s.count_shade(AMBER, NAME_BOX) > 100, what="the first letters")
            switch(run, "F11")
            run.type_text("m")
            switch(run, "alt+Return")
            run.type_text("M")
            run.wait_for_screen(lambda s: s.count_shade(AMBER, NAME_BOX) > 250, what="all the letters")
            # The tune plays on through the switches.
            switched_at = len(run.captured_sound())
            wait_until(lambda: len(run.captured_sound()) > switched_at + RATE_BYTES, 60,
                       "a second of sound after the switches")
            self.assertFalse(all_silent(run.captured_sound()[switched_at:]))
            run.key("KP_Enter")
            run.wait_for_log("HIGHSCORE:DRAW: Saving File: HS_FILE_OK\n")
            entries = decode_highscores(os.path.join(run.data, "BramHS.dat"))
            self.assertEqual(entries[0], ("AdmM", points))
            self.assertNotIn("SOUND:Tune", run.log())
            close_window(run)
            assert_ended_as_exit_game(self, run)


RATE_BYTES = 44100 * 2 * 2  # a second of what Allegro's ALSA driver writes


def all_silent(raw):
    values = memoryview(raw[:len(raw) // 2 * 2]).cast("H")
    return all(v == SILENCE for v in values)


class Silence(unittest.TestCase):
    def assert_card_left_alone(self, run):
        """A silenced tune feeds the card nothing at all (it costs what -nosound costs): over three seconds
        the capture grows by no more than the pass that was under way at the M, a small part of a second.
        Fed silence instead, it would grow by a second a second."""
        silenced_at = len(run.captured_sound())
        time.sleep(3)  # a stretch of wall time is what is checked
        self.assertLess(len(run.captured_sound()) - silenced_at, RATE_BYTES // 4,
                        "the card was fed while the tune was silenced")

    def test_m_silences_the_tune_in_the_menu_and_brings_it_back(self):
        with GameProcess(args=["-debug"], capture_sound=True) as run:
            run.start()
            run.wait_for_screen(menu_heard_shown, what="the main menu")
            wait_until(lambda: not all_silent(run.captured_sound()[-RATE_BYTES:])
                       if len(run.captured_sound()) > RATE_BYTES else False, 60, "the tune")
            run.key("m")
            run.wait_for_log("SOUND:Tune silenced\n")
            self.assert_card_left_alone(run)
            self.assertTrue(main_menu_shown(run.screenshot(), 0), "the M did nothing else")
            run.key("m")
            run.wait_for_log("SOUND:Tune playing again\n")
            back_at = len(run.captured_sound())
            wait_until(lambda: len(run.captured_sound()) > back_at + 2 * RATE_BYTES, 60,
                       "two seconds of sound after the second M")
            self.assertFalse(all_silent(run.captured_sound()[back_at + RATE_BYTES:]))
            # The silence holds through a switch of the display and a game.
            run.key("m")
            run.wait_for_log("SOUND:Tune silenced\n", after=run.log().find("SOUND:Tune playing again"))
            switch(run, "F11")
            self.assert_card_left_alone(run)
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()

"""A gamepad plays the whole game: the real program reads a FIFO named by
BRAMWICK_GAMEPAD, into which the test writes the kernel's input_event records
as a pad would send them, and every screen takes them as its own keys.
Each press waits for the game's answer (a picture, a log line) before the next."""

import os
import struct
import subprocess
import time
import unittest

from harness.autopilot import last_frame
from harness.build import GAME
from harness.game_process import GameProcess
from harness.measure import context_switches
from harness.play import passed_to_highscores
from harness.screens import (OPTIONS_X, OPTIONS_Y, RED, WHITE, game_over_box_shown, highscore_table_shown,
                             main_menu_shown, paused_shown, region)
from harness.waiting import wait_until
from harness.x_server import WIDTH

# <linux/input-event-codes.h>
EV_SYN, EV_KEY, EV_ABS = 0, 1, 3
BTN_SOUTH, BTN_EAST, BTN_SELECT, BTN_START = 0x130, 0x131, 0x13A, 0x13B
ABS_HAT0X, ABS_HAT0Y = 0x10, 0x11
EVENT = struct.Struct("llHHi")  # struct input_event on a 64-bit machine: timeval, type, code, value

SECONDS = 5  # how long an idle menu's wake-ups are counted


class Pad:
    """The writing end of the game's pad FIFO."""

    def __init__(self, path):
        # The FIFO opens for writing only once the game holds it for reading.
        self.fd = wait_until(lambda: self._open(path), 30, "the game to open the pad's FIFO")

    @staticmethod
    def _open(path):
        try:
            return os.open(path, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            return None

    def send(self, *events):
        records = [EVENT.pack(0, 0, kind, code, value) for kind, code, value in events]
        records.append(EVENT.pack(0, 0, EV_SYN, 0, 0))
        os.write(self.fd, b"".join(records))

    def press(self, button):
        self.send((EV_KEY, button, 1))
        self.send((EV_KEY, button, 0))

    def hat(self, axis, value):
        """The D-pad pushed one way and let go, as a short press is."""
        self.send((EV_ABS, axis, value))
        self.send((EV_ABS, axis, 0))

    def close(self):
        os.close(self.fd)


UP, DOWN, LEFT, RIGHT = (ABS_HAT0Y, -1), (ABS_HAT0Y, 1), (ABS_HAT0X, -1), (ABS_HAT0X, 1)


def pad_run(args=("-nosound", "-debug")):
    """A run whose environment names a FIFO in its folder as one more pad."""
    run = GameProcess(args=list(args))
    fifo = os.path.join(run.folder, "pad")
    os.mkfifo(fifo)
    run.env["BRAMWICK_GAMEPAD"] = fifo
    return run, fifo


def step_and_wait(run, send, predicate, what):
    """One pad action, then the screen's answer and the game gone on past it."""
    send()
    shot = run.wait_for_screen(predicate, what=what)
    run.settle()
    return shot


def move_highlight(pad, run, start, target):
    row = start
    while row != target:
        direction, row = (DOWN, row + 1) if row < target else (UP, row - 1)
        step_and_wait(run, lambda d=direction: pad.hat(*d), lambda s, r=row: main_menu_shown(s, r),
                      "menu row %d" % row)


def set_speed_with_pad(pad, run, speed, start=10):
    """Options, the speed editor, the speed stepped down with the D-pad, A and B out again."""
    move_highlight(pad, run, 0, 2)
    options = (OPTIONS_X, OPTIONS_Y, WIDTH, OPTIONS_Y + 23)
    step_and_wait(run, lambda: pad.hat(*RIGHT),
                  lambda s: s.count_shade(RED, (OPTIONS_X, OPTIONS_Y, OPTIONS_X + 20, OPTIONS_Y + 23)) > 10,
                  "the options menu")
    step_and_wait(run, lambda: pad.press(BTN_SOUTH), lambda s: s.count(WHITE, options) > 100, "the speed editor")
    for _ in range(start - speed):
        before = region(run.screenshot(), options)
        step_and_wait(run, lambda: pad.hat(*DOWN),
                      lambda s, b=before: region(s, options) != b and s.count(WHITE, options) > 100,
                      "the speed row redrawn")
    step_and_wait(run, lambda: pad.press(BTN_SOUTH), lambda s: s.count(RED, options) > 100,
                  "the speed editor closed")
    step_and_wait(run, lambda: pad.press(BTN_EAST), lambda s: s.count(RED, options) == 0, "the options menu closed")


def replay_header(path):
    """(speed, steps) of a replay file: after the magic, version and reserved word."""
    with open(path, "rb") as f:
        data = f.read()
    speed = struct.unpack_from("<i", data, 12)[0]
    steps = struct.unpack_from("<I", data, 12 + 5 * 4 + 16)[0]
    return speed, steps


class GamepadPlays(unittest.TestCase):
    def test_a_pad_plays_a_whole_game_and_leaves(self):
        run, fifo = pad_run()
        with run:
            run.start()
            pad = Pad(fifo)
            try:
                run.wait_for_log("INPUT:Gamepad connected: %s\n" % fifo)
                run.wait_for_screen(main_menu_shown, timeout=30, what="the main menu")
                set_speed_with_pad(pad, run, 2)
                move_highlight(pad, run, 2, 0)

                pad.press(BTN_SOUTH)  # New Game
                run.wait_for_log("GAME:FRAME: Doing Frame 2\n")
                pad.hat(*LEFT)
                after_left = run.wait_for_log("GAME:PLANSZA: SnakeVector: LEFT")
                pad.hat(*DOWN)
                run.wait_for_log("GAME:PLANSZA: SnakeVector: DOWN", after=after_left)

                pad.press(BTN_START)
                run.wait_for_screen(paused_shown, what="the pause screen")
                run.settle()
                paused_at = last_frame(run.log())[0]
                pad.press(BTN_START)
                run.wait_for_log("GAME:FRAME: Doing Frame %d\n" % (paused_at + 1))

                pad.press(BTN_EAST)
                run.wait_for_log("GAME:PLANSZA:MOVE SNAKE: GAME_QUIT")
                run.wait_for_screen(game_over_box_shown, what="the game-over box")
                run.settle()
                frames = last_frame(run.log())[0]
                start = len(run.log())
                pad.press(BTN_SOUTH)  # Space on the box
                points, place = passed_to_highscores(run, after=start)
                if place != 50:
                    if points:
                        pad.press(BTN_SOUTH)  # Enter ends the name
                    run.wait_for_screen(highscore_table_shown, what="the high-score table")
                    run.settle()
                    pad.press(BTN_SOUTH)  # Space on the table
                run.wait_for_screen(main_menu_shown, what="the main menu after the game")
                run.settle()

                step_and_wait(run, lambda: pad.hat(*UP), lambda s: main_menu_shown(s, 4), "Exit Game")
                pad.press(BTN_SOUTH)
                self.assertEqual(run.wait_exit(), 0)
            finally:
                pad.close()
            self.assertIn("GAME: Quit!", run.log())

            # The pad made keys, so the replay holds keys and checks like any other.
            replay = os.path.join(run.data, "LastGame.replay")
            speed, steps = replay_header(replay)
            self.assertEqual((speed, steps), (2, frames))
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "XAUTHORITY")}
            check = subprocess.run([GAME, "-check-replay", replay], cwd=run.folder, env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
            self.assertEqual(check.returncode, 0, check.stderr)
            self.assertIn("steps: %d\n" % frames, check.stdout)

    def test_a_session_without_a_pad_logs_nothing_of_pads(self):
        with GameProcess(args=["-nosound", "-debug"]) as run:
            run.start()
            run.wait_for_screen(main_menu_shown, timeout=30, what="the main menu")
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)
            self.assertNotIn("INPUT:", run.log())

    def test_a_pad_gone_in_a_game_leaves_the_game_running(self):
        run, fifo = pad_run()
        with run:
            run.start()
            pad = Pad(fifo)
            run.wait_for_screen(main_menu_shown, timeout=30, what="the main menu")
            set_speed_with_pad(pad, run, 2)
            move_highlight(pad, run, 2, 0)
            pad.press(BTN_SOUTH)
            run.wait_for_log("GAME:FRAME: Doing Frame 1\n")
            pad.close()  # the writer gone: the pad's reads end as an unplugged device's do
            gone = run.wait_for_log("INPUT:Gamepad disconnected: %s\n" % fifo)
            frame = last_frame(run.log()[:gone])[0]
            run.wait_for_log("GAME:FRAME: Doing Frame %d\n" % (frame + 2), after=gone)
            run.key("Escape")
            run.wait_for_log("GAME:PLANSZA:MOVE SNAKE: GAME_QUIT", after=gone)

    def test_with_the_librarys_own_thread_pads_are_not_read_and_the_keyboard_plays(self):
        run, fifo = pad_run()
        run.env["BRAMWICK_LIBRARY_THREADS"] = "1"
        with run:
            run.start()
            run.wait_for_screen(main_menu_shown, timeout=30, what="the main menu")
            run.wait_for_log("INPUT:Gamepads are not read: the library's own background thread runs\n")
            run.settle()
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)
            self.assertNotIn("INPUT:Gamepad connected", run.log())


class QuietPad(unittest.TestCase):
    def test_a_quiet_pad_adds_no_wake_up_to_the_idle_menu(self):
        """The silent main menu, one run with a FIFO pad and one without, side by side."""
        plain = GameProcess(args=["-nosound", "-debug"])
        with_pad, fifo = pad_run()
        with plain, with_pad:
            plain.start()
            with_pad.start()
            pad = Pad(fifo)
            try:
                with_pad.wait_for_log("INPUT:Gamepad connected: %s\n" % fifo)
                for run in (plain, with_pad):
                    run.wait_for_screen(main_menu_shown, timeout=30, what="the main menu")
                    run.settle()
                time.sleep(1)  # the start-up's last pictures sent
                before = [context_switches(run.process.pid) for run in (plain, with_pad)]
                time.sleep(SECONDS)
                after = [context_switches(run.process.pid) for run in (plain, with_pad)]
            finally:
                pad.close()
            without, added = after[0] - before[0], after[1] - before[1]
            print("\ncontext switches in %d s at the idle main menu: %d without a pad, %d with a quiet one"
                  % (SECONDS, without, added))
            self.assertLessEqual(added - without, 2 * SECONDS,
                                 "a quiet pad: %d switches against %d" % (added, without))


if __name__ == "__main__":
    unittest.main()

"""Replays: a game played by the autopilot is recorded, shown again with
-replay (the same log lines and the same pictures at the same steps) and
checked with -check-replay; a replay with a key or the claimed score changed
fails the check."""

import os
import re
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

from harness.board import KEY_OF_HEADING, board_maps, plan_heading
from harness.build import GAME
from harness.game_process import GameProcess
from harness.play import leave_game_over
from harness.screens import (OPTIONS_X, OPTIONS_Y, PAUSE_YELLOW, RED, WHITE, game_over_box_shown, move_highlight_to,
                             open_main_menu, press_and_wait, region, set_speed)
from harness.waiting import wait_until
from harness.x_server import WIDTH

FRAME = re.compile(r"^GAME:FRAME: Doing Frame (\d+)$", re.M)
FRAME_LINE = "GAME:FRAME: Doing Frame "
KEYS_READ = "GAME:PLANSZA:MOVE SNAKE:"
DIES = "Snake dies!"
KEY_LEFT, KEY_DOWN, KEY_ESC = 82, 85, 59
KEYS_AT = 48  # the step count, then a byte per step (version 1)


def paused_shown(shot):
    """"Paused" in the middle and the blue snake icon in the corner. Only the middle is looked at for the
    text: a bottle or a bench elsewhere may hold its yellow, and "Loading" is yellow too, but has no icon."""
    if shot.count(PAUSE_YELLOW, (170, 200, 470, 300), tolerance=20) < 1000:
        return False
    icon = [shot.pixel(x, y) for y in range(30, 50) for x in range(30, 50)]
    return sum(b > r + 20 and b > g + 20 for r, g, b in icon) > 40


def settled(run, predicate, what, timeout=20):
    """The screen once `predicate` holds and two screenshots in a row are alike: a picture still
    reaching the X server (a box over the board) is never taken for the finished one."""
    previous = run.wait_for_screen(predicate, timeout=timeout, what=what)
    deadline = time.monotonic() + timeout
    while True:
        shot = run.screenshot()
        if shot.raw == previous.raw and predicate(shot):
            return shot
        if time.monotonic() > deadline:
            raise AssertionError("the screen did not settle on " + what)
        previous = shot


def last_frame(log):
    frames = FRAME.findall(log)
    return int(frames[-1]) if frames else 0


def keys_read_in_last_frame(log):
    """Whether the last step in the log has read its key: a step paused by P has not."""
    at = log.rfind(FRAME_LINE)
    return at < 0 or log.find(KEYS_READ, at) >= 0


def went_on(run, frame):
    """Waits until the game has gone on from the pause in step `frame`: the next step, or the snake's
    death in the step the pause came in."""
    at = run.log().rfind("%s%d\n" % (FRAME_LINE, frame))
    wait_until(lambda: "%s%d\n" % (FRAME_LINE, frame + 1) in run.log() or DIES in run.log()[at:], 20,
               "the step after the pause at step %d" % frame)


def game_lines(log):
    """The log from the first step up to what follows the game (the hand-off or the finish banner)."""
    start = log.find("---\nGAME:FRAME: Doing Frame 1\n")
    assert start >= 0, "no first step in the log"
    lines = []
    for line in log[start:].split("\n"):
        if line.startswith("GAME:HIGHSCORE:") or line.startswith("Session finished") or line.startswith("-----"):
            break
        lines.append(line)
    while lines and lines[-1] == "":
        lines.pop()
    return lines


def set_obstacles_on(run):
    """From the main menu with "Options" highlighted: Obstacles edited to Yes, the submenu closed."""
    row = (OPTIONS_X, OPTIONS_Y + 23, WIDTH, OPTIONS_Y + 46)
    press_and_wait(run, "Right", lambda s: s.count_shade(RED, (OPTIONS_X, OPTIONS_Y, OPTIONS_X + 20,
                                                               OPTIONS_Y + 23)) > 10, "the options menu")
    press_and_wait(run, "Down", lambda s: s.count_shade(RED, (OPTIONS_X, row[1], OPTIONS_X + 20, row[3])) > 10,
                   "the obstacles row")
    press_and_wait(run, "Return", lambda s: s.count(WHITE, row) > 100, "the obstacles editor")
    before = region(run.screenshot(), row)
    press_and_wait(run, "Up", lambda s: region(s, row) != before and s.count(WHITE, row) > 100,
                   "the obstacles row redrawn")
    press_and_wait(run, "Return", lambda s: s.count(RED, row) > 100, "the obstacles editor closed")
    press_and_wait(run, "Escape", lambda s: s.count(RED, row) == 0, "the options menu closed")


def pilot(run, until):
    """Steers towards the bottle, a key per new board map, until `until(log)` or the snake dies.

    At high speed a key may arrive a step or two late; the game takes it
    whenever it comes, and the recording holds what it took.
    """
    seen = 0
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        log = run.log()
        if until(log) or "Snake dies!" in log:
            return
        maps = board_maps(log)
        if len(maps) > seen:
            seen = len(maps)
            _, heading, rows = maps[-1]
            wanted = plan_heading(rows, heading)
            if wanted != heading:
                run.key(KEY_OF_HEADING[wanted], delay_ms=0)
        time.sleep(0.01)
    raise AssertionError("the game did not get on")


def answer_to_p(run, sent_at):
    """What became of a P sent after step `sent_at`: "paused", "lost" once three more steps read their
    keys without a pause (a turn still in the key buffer empties it when it is taken, P with it), "died",
    or None while it is not known yet."""
    log = run.log()
    if DIES in log:
        return "died"
    if not keys_read_in_last_frame(log):
        return "paused" if paused_shown(run.screenshot()) else None
    return "lost" if last_frame(log) >= sent_at + 3 else None


def pause_and_shoot(run):
    """P (again when it was lost), the pause screen's picture and the step it came at, then P again;
    None when the snake died before the game paused.

    The pause is drawn over the board as last drawn: after the step before it when every step was
    drawn, as at these speeds on a machine that keeps up. The replay does not know which steps were
    drawn, so two steps taken in one pass before a pause would show another board under it."""
    for _ in range(10):
        sent_at = last_frame(run.log())
        run.key("p")
        answer = wait_until(lambda: answer_to_p(run, sent_at), 20, "the game's answer to P")
        if answer == "died":
            return None
        if answer == "paused":
            break
    else:
        raise AssertionError("the game never took P")
    shot = settled(run, paused_shown, "the pause screen")
    frame = last_frame(run.log())
    run.key("p")
    went_on(run, frame)
    return frame, shot.raw


def check(replay, cwd):
    """-check-replay without an X display: (exit code, stdout, stderr)."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "XAUTHORITY")}
    done = subprocess.run([GAME, "-check-replay", replay], cwd=cwd, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, timeout=60)
    return done.returncode, done.stdout, done.stderr


def rewrite(source, target, change):
    """A copy of a replay with `change(bytearray)` applied and the checksum made right again."""
    with open(source, "rb") as f:
        data = bytearray(f.read())
    change(data)
    data[-4:] = struct.pack("<I", zlib.crc32(bytes(data[:-4])))
    with open(target, "wb") as f:
        f.write(data)
    return target


def first_turn(data):
    """The index of the first step that took an arrow key, or None."""
    count = struct.unpack_from("<I", data, KEYS_AT)[0]
    keys = data[KEYS_AT + 4:KEYS_AT + 4 + count]
    return next((i for i, key in enumerate(keys) if KEY_LEFT <= key <= KEY_DOWN), None)


def drop_first_turn(data):
    data[KEYS_AT + 4 + first_turn(data)] = 0


class Replays(unittest.TestCase):
    def setUp(self):
        self.keep = tempfile.mkdtemp(prefix="bramwick-replay-")
        self.addCleanup(shutil.rmtree, self.keep, True)

    def play_original(self, speed):
        """A game at `speed` with obstacles, at least one pause and one turn taken; the snake may die
        before the first pause or turn (at speed 20 on a busy machine a turn may come too late), and
        the game is then played again."""
        for _ in range(5):
            original = self.play_once(speed)
            with open(original["replay"], "rb") as f:
                turned = first_turn(f.read()) is not None
            if original["pauses"] and turned:
                return original
        self.fail("the snake died before its first pause or turn in five games")

    def play_once(self, speed):
        """A game at `speed` with obstacles: the autopilot, two pauses, Esc; the table takes the score."""
        with GameProcess(args=["-nosound", "-debug"]) as run:
            open_main_menu(run)
            set_speed(run, speed)
            set_obstacles_on(run)
            move_highlight_to(run, 0)
            run.key("Return")
            run.wait_for_log("GAME:FRAME: Doing Frame 1\n")
            # Under way first: the first steps after the start may come two to a drawing on a busy
            # machine, and the picture under a pause is then of an earlier step (see pause_and_shoot).
            pilot(run, lambda log: last_frame(log) >= 10)
            pauses = [pause_and_shoot(run)]
            if pauses[0]:
                pilot(run, lambda log: log.count("Snake takes bonus!") >= 2 or last_frame(log) > 60 * speed)
            if DIES not in run.log():
                pauses.append(pause_and_shoot(run))
                if pauses[-1]:
                    pilot(run, lambda log: log.count("Snake takes bonus!") >= 3 or last_frame(log) > 90 * speed)
                if DIES not in run.log():
                    run.key("Escape")
            pauses = [pause for pause in pauses if pause]
            box = settled(run, game_over_box_shown, "the game-over box").raw
            log = run.log()
            points, place = leave_game_over(run)
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)
            replay = shutil.copy(os.path.join(run.data, "LastGame.replay"), self.keep)
            table_replays = os.listdir(os.path.join(run.data, "Replays")) if place != 50 and points else []
            # A game played again replaces the copy of the one before.
            shutil.rmtree(os.path.join(self.keep, "Data"), ignore_errors=True)
            folder = shutil.copytree(run.data, os.path.join(self.keep, "Data"))
        return {"log": log, "points": points, "pauses": pauses, "box": box, "replay": replay,
                "frames": last_frame(log), "table_replays": table_replays, "data": folder}

    def replay_shows_the_same_game(self, speed):
        original = self.play_original(speed)
        self.assertGreaterEqual(len(original["pauses"]), 1)

        with GameProcess(args=["-nosound", "-debug", "-replay", original["replay"]]) as run:
            run.start()
            for frame, picture in original["pauses"]:
                shot = settled(run, paused_shown, "the recorded pause", timeout=120)
                self.assertEqual(last_frame(run.log()), frame)
                if speed <= 3:  # see pause_and_shoot: at speed 20 a busy machine draws two steps at once
                    self.assertTrue(shot.raw == picture, "the pause at step %d looks different" % frame)
                run.key("p")
                went_on(run, frame)
            shot = settled(run, game_over_box_shown, "the game-over box", timeout=120)
            self.assertTrue(shot.raw == original["box"], "the game-over box looks different")
            run.key("space")
            self.assertEqual(run.wait_exit(), 0)
            self.assertEqual(game_lines(run.log()), game_lines(original["log"]))
            self.assertFalse(os.path.exists(os.path.join(run.data, "BramHS.dat")), "the table was written")
            self.assertFalse(os.path.exists(os.path.join(run.data, "LastGame.replay")))

        code, out, err = check(original["replay"], self.keep)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, "score: %d\nsteps: %d\n" % (original["points"], original["frames"]))

        turned = rewrite(original["replay"], os.path.join(self.keep, "turned.replay"), drop_first_turn)
        code, out, err = check(turned, self.keep)
        self.assertEqual(code, 1, out)
        self.assertIn("inconsistent", err)
        lying = rewrite(original["replay"], os.path.join(self.keep, "lying.replay"),
                        lambda data: struct.pack_into("<i", data, 24, original["points"] + 1))
        code, out, err = check(lying, self.keep)
        self.assertEqual(code, 1)
        self.assertIn("the claimed score is not the game's score", err)
        return original

    def test_speed_3_with_obstacles(self):
        original = self.replay_shows_the_same_game(3)
        # The entry the game made keeps its replay, which checks against the table.
        self.assertEqual(len(original["table_replays"]), 1 if original["points"] else 0)
        for name in original["table_replays"]:
            code, out, err = check(os.path.join("Data", "Replays", name), self.keep)
            self.assertEqual((code, err), (0, ""))

    def test_speed_20_with_obstacles(self):
        self.replay_shows_the_same_game(20)

    def test_a_damaged_replay_gives_one_message_and_exit_1(self):
        broken = os.path.join(self.keep, "broken.replay")
        with open(broken, "wb") as f:
            f.write(b"BRAMRPL\x1a\x01\x00")
        code, out, err = check(broken, self.keep)
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, "bramwick: %s: cut short\n" % broken)
        with GameProcess(args=["-replay", broken]) as run:
            run.start()
            self.assertEqual(run.wait_exit(), 1)
            self.assertEqual(run.process.stderr.read().decode(), "bramwick: %s: cut short\n" % broken)


if __name__ == "__main__":
    unittest.main()

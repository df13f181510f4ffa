"""Signals at random moments, from start-up to exit: no hang, no core dump.

Each round starts the game with -debug (under its own Xvfb, sound to ALSA's
null device), plays a tour through it -- main menu, credits, a game at speed
10 that runs into the wall, the game-over box, the high-score table, Escape
-- and sends SIGTERM, SIGINT or SIGHUP at a random moment of it: in a third
of the rounds within the first 0.6 s (start-up and loading), otherwise
anywhere in the first 9 s. One round in ten goes to name entry instead (a
slow game steered to its bottle) and sends the signal while the name is
typed. A round counts when the signal reached the running game; the game
must then end by that signal within 20 s, without the library's own handler,
with its log closed by the finish banner and no temporary file in Data.
Rounds whose game had already left count for nothing. The games take SIGINT
and SIGHUP even when this script was started with them ignored (nohup, a
shell's background job), since a game keeps a signal ignored that it was
started with.

    python3 -m tools.checks.signal_stress [--build build] [--signals 200] [--seed 1] [--kind "name entry"]

Exits with 1 when any round went wrong; each such round is listed.
"""

import argparse
import os
import random
import signal
import sys
import threading
import time

from tests.e2e.harness.game_process import GameProcess, signal_ending_problems
from tests.e2e.harness.play import menu_key, reach_name_entry, wait_for_menu
from tests.e2e.harness.screens import AMBER, CREDITS_GREEN, game_over_box_shown, highscore_table_shown, main_menu_shown

QUIT_SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
NAME_BOX = (80, 50, 400, 93)


def tour(run):
    """Main menu, credits, a game into the wall, its box and table, Escape."""
    wait_for_menu(run)
    for _ in range(3):
        menu_key(run, "Down")
    run.key("Return")
    run.wait_for_screen(lambda s: s.count(CREDITS_GREEN) > 100, what="the credits")
    run.key("Escape")
    run.wait_for_screen(main_menu_shown_on(3), what="the main menu after the credits")
    for _ in range(3):
        menu_key(run, "Up")
    run.key("Return")
    run.wait_for_screen(game_over_box_shown, what="the game-over box")
    run.key("space")
    run.wait_for_screen(highscore_table_shown, what="the high-score table")
    run.key("space")
    run.wait_for_screen(main_menu_shown, what="the main menu after the game")
    run.key("Escape")
    run.process.wait(timeout=20)


def main_menu_shown_on(row):
    return lambda shot: main_menu_shown(shot, row)


def name_entry_tour(run, chance):
    """A slow game to its bottle, then letters typed until the signal comes."""
    run.wait_for_screen(main_menu_shown, timeout=30, what="the main menu")
    reach_name_entry(run)
    run.type_text("Sig")
    run.wait_for_screen(lambda s: s.count_shade(AMBER, NAME_BOX) > 100, what="the typed name")
    return chance.uniform(0.0, 1.5)


class GameEnded(Exception):
    pass


def stop_waiting_once_ended(run):
    """Makes every wait for a screen give up at once when the game has ended."""
    take = run.screenshot

    def screenshot():
        if run.process.poll() is not None:
            raise GameEnded()
        return take()
    run.screenshot = screenshot


class Round:
    """One run of the game with one signal sent at a chosen moment."""

    def __init__(self, number, chance, exe, data_file):
        self.number = number
        self.chance = chance
        self.run = GameProcess(args=["-debug"], data_file=data_file)
        self.exe = exe
        self.sent = None  # seconds after the start at which the signal reached the running game

    def send(self):
        if self.run.process.poll() is None:
            self.run.process.send_signal(self.number)
            self.sent = time.monotonic() - self.started

    def play(self, kind):
        self.run.start(program=self.exe)
        self.started = time.monotonic()
        stop_waiting_once_ended(self.run)
        try:
            if kind == "name entry":
                delay = name_entry_tour(self.run, self.chance)
                time.sleep(delay)  # the moment under test
                self.send()
            else:
                delay = self.chance.uniform(0.0, 0.6 if kind == "start-up" else 9.0)
                timer = threading.Timer(delay, self.send)
                timer.start()
                try:
                    tour(self.run)
                except Exception:
                    pass  # the signal ended the tour; what counts is how the game ended
                timer.join()
        except Exception:
            return None  # the way to name entry failed: nothing was sent
        if self.sent is None:
            return None
        return signal_ending_problems(self.run, self.number)

    def close(self):
        self.run.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--signals", type=int, default=200, help="signals to send to a running game")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--kind", choices=("mixed", "name entry"), default="mixed",
                        help="every round of one kind, or the mix above (default)")
    options = parser.parse_args()
    for number in QUIT_SIGNALS:
        signal.signal(number, signal.SIG_DFL)  # the games inherit it
    exe = os.path.abspath(os.path.join(options.build, "bramwick"))
    data_file = os.path.abspath(os.path.join(options.build, "Data", "bram.dat"))
    chance = random.Random(options.seed)
    counted, failures, rounds = {}, [], 0
    while sum(counted.values()) < options.signals:
        rounds += 1
        kind = "name entry" if rounds % 10 == 0 or options.kind == "name entry" else \
            "start-up" if rounds % 3 == 0 else "tour"
        number = chance.choice(QUIT_SIGNALS)
        one = Round(number, chance, exe, data_file)
        try:
            problems = one.play(kind)
        finally:
            one.close()
        if problems is None:
            continue
        counted[kind] = counted.get(kind, 0) + 1
        verdict = "ok" if not problems else "FAILED: " + "; ".join(problems)
        print("%3d %-10s %-7s at %6.3f s  %s" % (sum(counted.values()), kind, number.name, one.sent, verdict),
              flush=True)
        if problems:
            failures.append((kind, number.name, one.sent, problems))
    print("%d signals (%s) in %d rounds, %d failed" % (
        sum(counted.values()), ", ".join("%s %d" % item for item in sorted(counted.items())), rounds,
        len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

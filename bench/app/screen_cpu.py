"""How much of a core the real program takes on each screen.

Starts the game (with -debug, sound sent by ALSA's file plugin to /dev/null)
under a private Xvfb, walks it through its screens the way a player does and,
on each, reads the process's CPU time (utime + stime of /proc/PID/stat, all
threads) over a stretch of wall time: the main menu left alone, the speed
editor, the high-score table, the credits, a running game at speeds 10 and 20
(steered round the field from the board maps in the log, as bench/game/pace.py
does), the pause screen, the game-over box and the name entry. Each screen is
measured with the picture enlarged by each factor asked for (1: a 640x480
screen; 2: a 1280x960 screen, full screen).

With --baseline the same tour runs against a second build in the same run, so
that the two columns are comparable on a shared machine. Exits with 1 when a
screen of the first build is above its target.

    python3 -m bench.app.screen_cpu [--build build] [--seconds 20] [--factors 1,2]
                                    [--baseline OTHER_BUILD]
"""

import argparse
import os
import re
import sys
import time

from bench.game import pace
from tests.e2e.harness.autopilot import steer_to_bottle
from tests.e2e.harness.board import KEY_OF_HEADING, find_cell
from tests.e2e.harness.game_process import GameProcess
from tests.e2e.harness.measure import context_switches, cpu_seconds
from tests.e2e.harness.play import passed_to_highscores
from tests.e2e.harness.screens import (CREDITS_GREEN, OPTIONS_X, OPTIONS_Y, RED, WHITE, game_over_box_shown,
                                       highscore_table_shown, main_menu_shown, move_highlight_to, paused_shown,
                                       press_and_wait, set_speed)
from tests.e2e.harness.x_server import HEIGHT, WIDTH

CREDITS_SECONDS = 15.0  # the credits scroll for about 17 s

# Most of a core the screen may take, in percent, by factor; None: no target.
TARGETS = {
    "main menu": (0.6, 0.6), "speed editor": (2, 2), "high-score table": (2, 2), "credits": (15, None),
    "game at speed 10": (None, None), "game at speed 20": (10, 15), "paused game": (2, 2),
    "game-over box": (2, 2), "name entry": (2, 2),
}
SCREENS = list(TARGETS)


# Most wake-ups a second (every thread's context switches), by screen; None: no target.
WAKEUP_TARGETS = {
    "main menu": 60, "speed editor": 60, "high-score table": 60, "credits": 120,
    "game at speed 10": 90, "game at speed 20": 120, "paused game": 60,
    "game-over box": 60, "name entry": 60,
}
SILENT_WAKEUPS, SILENT_CPU = 2, 0.1  # the same screens with -nosound


class Measure(float):
    """A CPU share in percent of one core that also carries the wake-ups a second."""

    def __new__(cls, cpu, wakeups):
        value = super().__new__(cls, cpu)
        value.wakeups = wakeups
        return value


class Meter:
    """CPU share and wake-ups of one process between start() and stop()."""

    def __init__(self, pid):
        self.pid = pid

    def start(self):
        self.cpu, self.switches, self.wall = cpu_seconds(self.pid), context_switches(self.pid), time.monotonic()

    def stop(self):
        wall = time.monotonic() - self.wall
        return Measure(100.0 * (cpu_seconds(self.pid) - self.cpu) / wall,
                       (context_switches(self.pid) - self.switches) / wall)

    def over(self, seconds):
        self.start()
        time.sleep(seconds)  # a stretch of wall time is what is measured
        return self.stop()


def credits_shown(shot):
    return shot.count(CREDITS_GREEN, (0, 0, 640, 480)) > 200


def steer_game(run, keys, meter, speed, seconds, offset):
    """Starts a game from the main menu and keeps the snake alive for `seconds`
    of frames; returns the CPU share over that stretch. Leaves the game running."""
    margin = min(9, max(2, round(pace.steps_per_second(speed) * pace.TURN_LATENCY)))
    pilot = pace.Clockwise(margin)
    reader = pace.LogReader(os.path.join(run.data, "Debug.txt"), offset)
    keys.key("Return")
    pending, pending_maps = None, 0
    deadline = time.monotonic() + seconds + 30
    started = False
    try:
        while not started or time.monotonic() - reader.frames[0][1] < seconds:
            if time.monotonic() > deadline:
                raise pace.SnakeDied("no steps for too long")
            if reader.poll():
                if not started:
                    meter.start()  # from the game's first step on
                    started = True
                if pending == reader.heading or pending_maps >= 3:
                    pending = None
                if pending is not None:
                    pending_maps += 1
                else:
                    wanted = pilot.turn(find_cell(reader.last_map, "+"), reader.heading)
                    if wanted:
                        keys.key(KEY_OF_HEADING[wanted])
                        pending, pending_maps = wanted, 0
            if reader.died:
                raise pace.SnakeDied("the snake died after %.1f s" % reader.span())
            time.sleep(0.002)
        return meter.stop()
    finally:
        reader.close()


def finish_game(run):
    """ESC, the game-over box and what follows it."""
    run.key("Escape")
    run.wait_for_screen(game_over_box_shown, what="the game-over box")
    leave_game_over_box(run)


def leave_game_over_box(run):
    """SPACE on the box; the table (after an empty name when the game placed); SPACE."""
    after = len(run.log())
    run.key("space")
    points, place = passed_to_highscores(run, after=after)
    if place != 50 and points != 0:
        run.key("Return")
    run.wait_for_screen(highscore_table_shown, what="the high-score table")
    run.key("space")
    run.wait_for_screen(main_menu_shown, what="the main menu after the game")


class Figures(dict):
    """{screen: percent}, each figure also printed as it is measured, so that a
    tour cut short (a snake that died on a busy machine) still tells its figures."""

    def __init__(self, label):
        super().__init__()
        self.label = label

    def __setitem__(self, screen, percent):
        super().__setitem__(screen, percent)
        print("  %s: %s %.2f%% %.1f wake-ups/s" % (self.label, screen, percent, percent.wakeups), flush=True)


def tour(exe, data_file, factor, seconds, wanted, silent=False):
    """Measures the screens in `wanted` for one build at one factor; {screen: percent}."""
    size = (WIDTH * factor, HEIGHT * factor)
    results = Figures("%s at factor %d%s" % (exe, factor, " -nosound" if silent else ""))
    args = ["-debug"] + (["-nosound"] if silent else [])
    with GameProcess(args=args, data_file=data_file, screen_size=size) as run:
        run.start(program=exe)
        run.wait_for_screen(main_menu_shown, timeout=60, what="the main menu")
        meter = Meter(run.process.pid)
        keys = pace.KeyPresser(run.server.display)
        try:
            measure_menus(run, meter, seconds, wanted, results)
            measure_games(run, keys, meter, seconds, wanted, results)
            if "name entry" in wanted:
                measure_name_entry(run, meter, seconds, results)
        finally:
            keys.close()
        run.key("Escape")
        run.wait_exit()
    return results


def measure_menus(run, meter, seconds, wanted, results):
    if "main menu" in wanted:
        results["main menu"] = meter.over(seconds)
    if "speed editor" in wanted:
        move_highlight_to(run, 2)
        options = (OPTIONS_X, OPTIONS_Y, OPTIONS_X + 186, OPTIONS_Y + 23)
        press_and_wait(run, "Right", lambda s: s.count_shade(RED, options) > 10, "the options menu")
        press_and_wait(run, "Return", lambda s: s.count(WHITE, options) > 100, "the speed editor")
        results["speed editor"] = meter.over(seconds)
        press_and_wait(run, "Return", lambda s: s.count(RED, options) > 100, "the speed editor closed")
        press_and_wait(run, "Escape", lambda s: s.count(RED, options) == 0, "the options menu closed")
    if "high-score table" in wanted:
        move_highlight_to(run, 1)
        press_and_wait(run, "Return", highscore_table_shown, "the high-score table")
        results["high-score table"] = meter.over(seconds)
        press_and_wait(run, "space", lambda s: main_menu_shown(s, 1), "the main menu")
    if "credits" in wanted:
        move_highlight_to(run, 3)
        press_and_wait(run, "Return", credits_shown, "the credits")
        results["credits"] = meter.over(min(seconds, CREDITS_SECONDS))
        run.wait_for_screen(lambda s: main_menu_shown(s, 3), timeout=30, what="the main menu after the credits")


def measure_games(run, keys, meter, seconds, wanted, results):
    speed = 10
    for target in (10, 20):
        name = "game at speed %d" % target
        if name not in wanted and not (target == 10 and ({"paused game", "game-over box"} & set(wanted))):
            continue
        set_speed(run, target, start=speed)
        speed = target
        move_highlight_to(run, 0)
        offset = len(run.log().encode("latin-1"))
        measured = steer_game(run, keys, meter, target, seconds, offset)
        if name in wanted:  # else only the way to the pause or the box
            results[name] = measured
        if target == 10 and "paused game" in wanted:
            # A turn still on its way would drop a P typed in the same step (one key a step):
            # two more steps take it, and the snake has room for them after a turn.
            frames = re.findall(r"Doing Frame (\d+)\n", run.log())
            run.wait_for_log("Doing Frame %d\n" % (int(frames[-1]) + 2))
            keys.key("p")
            run.wait_for_screen(paused_shown, what="the pause screen")
            results["paused game"] = meter.over(seconds)
            run.key("p")
        if target == 10 and "game-over box" in wanted:
            run.key("Escape")
            run.wait_for_screen(game_over_box_shown, what="the game-over box")
            results["game-over box"] = meter.over(seconds)
            leave_game_over_box(run)
        else:
            finish_game(run)
    if speed != 10:
        set_speed(run, 10, start=speed)


def measure_name_entry(run, meter, seconds, results):
    """A slow game steered to its bottle, so that its score earns a place and a name."""
    set_speed(run, 2)
    move_highlight_to(run, 0)
    run.key("Return")
    start = len(run.log())
    steer_to_bottle(run, after=start)
    run.key("Escape")
    run.wait_for_screen(game_over_box_shown, what="the game-over box")
    after = len(run.log())
    run.key("space")
    points, place = passed_to_highscores(run, after=after)
    if place == 50 or points == 0:
        raise AssertionError("the game's %d points took no place" % points)
    run.wait_for_screen(highscore_table_shown, what="the name entry")
    results["name entry"] = meter.over(seconds)
    run.key("Return")
    run.key("space")
    run.wait_for_screen(main_menu_shown, what="the main menu after the name")
    set_speed(run, 10, start=2)


def build_paths(folder):
    return os.path.abspath(os.path.join(folder, "bramwick")), os.path.abspath(os.path.join(folder, "Data", "bram.dat"))


def load_average():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="the build folder (default: build)")
    parser.add_argument("--baseline", help="a second build folder measured in the same run")
    parser.add_argument("--seconds", type=float, default=20.0, help="wall time per screen (default 20)")
    parser.add_argument("--factors", default="1,2", help="enlargements to measure (default 1,2)")
    parser.add_argument("--screens", default=",".join(SCREENS), help="which screens, comma-separated")
    parser.add_argument("--silent", action="store_true",
                        help="also tour the idle screens with -nosound (targets %g wake-ups/s, %g%%%%)"
                        % (SILENT_WAKEUPS, SILENT_CPU))
    options = parser.parse_args()
    wanted = [s.strip() for s in options.screens.split(",")]
    builds = [("this build", options.build)] + ([("baseline", options.baseline)] if options.baseline else [])
    print("load average %s; %g s per screen" % (load_average(), options.seconds))
    figures = {}
    for factor in [int(f) for f in options.factors.split(",")]:
        for label, folder in builds:
            exe, data = build_paths(folder)
            figures[(label, factor)] = tour(exe, data, factor, options.seconds, wanted)
            if options.silent:
                idle = [s for s in wanted if s not in ("credits", "game at speed 10", "game at speed 20")]
                figures[(label, -factor)] = tour(exe, data, factor, options.seconds, idle, silent=True)
    header = "%-18s %6s  %10s %9s" % ("screen", "factor", "this build", "wake/s")
    if options.baseline:
        header += "  %10s %9s %7s" % ("baseline", "wake/s", "ratio")
    print(header + "  target")
    over = 0
    for factor in [int(f) for f in options.factors.split(",")]:
        for screen in wanted:
            mine = figures[("this build", factor)].get(screen)
            if mine is None:
                continue
            line = "%-18s %6d  %9.2f%% %9.1f" % (screen, factor, mine, mine.wakeups)
            if options.baseline:
                theirs = figures[("baseline", factor)].get(screen)
                if theirs is not None:
                    line += "  %9.2f%% %9.1f %6.2fx" % (theirs, theirs.wakeups,
                                                       mine.wakeups / theirs.wakeups if theirs.wakeups else float("nan"))
            target = TARGETS[screen][min(factor, 2) - 1]
            wake_target = WAKEUP_TARGETS[screen]
            if target is not None or wake_target is not None:
                ok = (target is None or mine <= target) and (wake_target is None or mine.wakeups <= wake_target)
                over += not ok
                line += "  %s%% %s/s %s" % (target, wake_target, "ok" if ok else "OVER")
            print(line)
        for screen, mine in figures.get(("this build", -factor), {}).items():
            line = "%-18s %6d  %9.2f%% %9.1f" % (screen + " silent", factor, mine, mine.wakeups)
            theirs = figures.get(("baseline", -factor), {}).get(screen)
            if theirs is not None:
                line += "  %9.2f%% %9.1f %6.2fx" % (theirs, theirs.wakeups,
                                                   mine.wakeups / theirs.wakeups if theirs.wakeups else float("nan"))
            ok = mine <= SILENT_CPU and mine.wakeups <= SILENT_WAKEUPS
            over += not ok
            print(line + "  %g%% %g/s %s" % (SILENT_CPU, SILENT_WAKEUPS, "ok" if ok else "OVER"))
    print("load average %s" % load_average())
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())

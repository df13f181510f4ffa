"""From a key to the step that takes it, in the real program.

Starts the game with -debug under a private Xvfb (as pace.py does), sets the
speed and keeps the snake going round the field; every turn is a key pressed
through XTest the moment a board map asks for it, and the time from the key
to the arrival of the frame that takes it (the first board map with the new
heading) is one sample. Most of it is the wait for the next tick (up to one
step's time); the rest is what the program adds. With --baseline a second
build is measured in the same run. Prints the median and the 95th percentile.

    python3 -m bench.game.key_latency [--build build] [--baseline OTHER_BUILD]
                                      [--speed 10] [--seconds 20]
"""

import argparse
import os
import sys
import time

from bench.game import pace
from tests.e2e.harness.board import KEY_OF_HEADING, find_cell
from tests.e2e.harness.game_process import GameProcess


def turn_latencies(run, keys, offset, speed, seconds, samples):
    """Steers the snake round the field for `seconds`, adding the latency of every turn
    (in seconds) to `samples`; a snake that dies ends the game early."""
    margin = min(9, max(2, round(pace.steps_per_second(speed) * pace.TURN_LATENCY)))
    pilot = pace.Clockwise(margin)
    reader = pace.LogReader(os.path.join(run.data, "Debug.txt"), offset)
    keys.key("Return")
    pending, pending_maps, sent_at = None, 0, 0.0
    deadline = time.monotonic() + seconds + 30
    try:
        while reader.span() < seconds:
            if time.monotonic() > deadline:
                raise pace.SnakeDied("no steps for too long")
            if reader.poll():
                if pending == reader.heading:
                    samples.append(time.monotonic() - sent_at)
                    pending = None
                elif pending is not None and pending_maps >= 3:
                    pending = None  # lost: not a sample
                if pending is not None:
                    pending_maps += 1
                else:
                    wanted = pilot.turn(find_cell(reader.last_map, "+"), reader.heading)
                    if wanted:
                        keys.key(KEY_OF_HEADING[wanted])
                        pending, pending_maps, sent_at = wanted, 0, time.monotonic()
            if reader.died:
                return
            time.sleep(0.001)
    finally:
        reader.close()


def measure(folder, speed, seconds, tries=5):
    """The latencies of the turns of games at `speed` until `seconds` of steering or `tries` games."""
    samples = []
    for _ in range(tries):
        before = len(samples)
        start = time.monotonic()
        one_game(folder, speed, seconds, samples)
        seconds -= time.monotonic() - start
        if seconds <= 0 or len(samples) == before:
            break
    return samples


def one_game(folder, speed, seconds, samples):
    exe = os.path.abspath(os.path.join(folder, "bramwick"))
    data = os.path.abspath(os.path.join(folder, "Data", "bram.dat"))
    with GameProcess(args=["-debug"], data_file=data) as run:
        run.start(program=exe)
        run.wait_for_log("DATAFILE:All objects loaded OK!\n", timeout=60)
        pace.wait_for_still_menu(run)
        offset = len(run.log().encode("latin-1"))
        keys = pace.KeyPresser(run.server.display)
        try:
            pace.set_speed_by_keys(run, keys, speed)
            turn_latencies(run, keys, offset, speed, seconds, samples)
        finally:
            keys.close()


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--baseline", help="a second build folder measured in the same run")
    parser.add_argument("--speed", type=int, default=10)
    parser.add_argument("--seconds", type=float, default=20.0)
    options = parser.parse_args()
    builds = [("this build", options.build)] + ([("baseline", options.baseline)] if options.baseline else [])
    print("speed %d: a step every %.1f ms" % (options.speed, 1000.0 / pace.steps_per_second(options.speed)))
    print("%-10s  %5s  %10s  %10s" % ("build", "turns", "median ms", "95th ms"))
    for label, folder in builds:
        samples = measure(folder, options.speed, options.seconds)
        if not samples:
            print("%-10s  no turns measured" % label)
            continue
        print("%-10s  %5d  %10.1f  %10.1f" % (label, len(samples), 1000 * percentile(samples, 0.5),
                                             1000 * percentile(samples, 0.95)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

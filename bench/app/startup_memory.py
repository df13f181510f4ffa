"""Peak memory of start-up with the game's own data file, against a reference build.

Starts the game (with sound, sent by ALSA's file plugin to /dev/null, and
with -nosound) under a private Xvfb, waits for the main menu, reads the
process's peak resident memory (VmHWM) and leaves with Escape. With
--reference, the reference program runs the same starts in turn with it, in
the same run, and the ratio of the medians is shown; it exits with 1 when a
ratio is above --most (default 1.10).

    python3 -m bench.app.startup_memory [--build build] [--reference OLD/bramwick] [--runs 5]
"""

import argparse
import os
import statistics
import sys

from tests.e2e.harness.game_process import GameProcess
from tests.e2e.harness.measure import peak_memory_kib
from tests.e2e.harness.screens import main_menu_shown


def peak_at_menu(exe, data_file, args):
    with GameProcess(args=args, data_file=data_file) as run:
        run.start(program=exe)
        run.wait_for_screen(main_menu_shown, timeout=60, what="the main menu")
        peak = peak_memory_kib(run.process.pid)
        run.key("Escape")
        run.wait_exit()
        return peak


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--reference", help="another build's bramwick to compare with")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--most", type=float, default=1.10, help="largest ratio allowed (default 1.10)")
    options = parser.parse_args()
    exe = os.path.abspath(os.path.join(options.build, "bramwick"))
    data_file = os.path.abspath(os.path.join(options.build, "Data", "bram.dat"))
    programs = [("this build", exe)] + ([("reference", os.path.abspath(options.reference))]
                                        if options.reference else [])
    failed = False
    print("%-12s %-11s %s" % ("sound", "program", "peak KiB (median of %d, then each run)" % options.runs))
    for label, args in (("with sound", []), ("-nosound", ["-nosound"])):
        peaks = {name: [] for name, _ in programs}
        for _ in range(options.runs):
            for name, program in programs:
                peaks[name].append(peak_at_menu(program, data_file, args))
        for name, _ in programs:
            print("%-12s %-11s %7d  %s" % (label, name, statistics.median(peaks[name]), peaks[name]))
        if options.reference:
            ratio = statistics.median(peaks["this build"]) / statistics.median(peaks["reference"])
            print("%-12s ratio       %.3f" % (label, ratio))
            failed |= ratio > options.most
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

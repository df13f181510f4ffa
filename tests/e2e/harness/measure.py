"""What the running game costs: its processor time and share of a core."""

import glob
import os
import time


def cpu_seconds(pid):
    """CPU time the process has used so far, all its threads, user and system (/proc/PID/stat)."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_share(pid, seconds):
    """The process's CPU time over the next `seconds` of wall time, in percent of one core."""
    cpu, wall = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)  # a stretch of wall time is what is measured
    return 100.0 * (cpu_seconds(pid) - cpu) / (time.monotonic() - wall)


def peak_memory_kib(pid):
    """The process's peak resident memory (VmHWM) in KiB."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise AssertionError("no VmHWM for process %d" % pid)


def context_switches(pid):
    """Every thread's voluntary and involuntary context switches so far (/proc/PID/task/*/status)."""
    total = 0
    for status in glob.glob("/proc/%d/task/*/status" % pid):
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass  # a thread that ended meanwhile
    return total


def wakeups_per_second(pid, seconds):
    """The process's wake-ups (every thread's context switches) a second over the next `seconds`."""
    before, start = context_switches(pid), time.monotonic()
    time.sleep(seconds)  # a stretch of wall time is what is measured
    return (context_switches(pid) - before) / (time.monotonic() - start)

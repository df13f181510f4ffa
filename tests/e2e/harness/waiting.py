"""Waiting with a deadline: every wait of the harness polls, never sleeps a fixed time."""

import os
import time

# Every deadline is this many times what the caller asks for: a deadline only
# says when to give up, and on a busy machine the game may take that much
# longer. BRAMWICK_E2E_TIME_SCALE=1 gives the plain figures.
TIME_SCALE = float(os.environ.get("BRAMWICK_E2E_TIME_SCALE", "3"))


class Timeout(AssertionError):
    pass


def wait_until(predicate, timeout, what):
    """Polls `predicate` until it returns something true; fails after `timeout`
    seconds (times TIME_SCALE)."""
    deadline = time.monotonic() + timeout * TIME_SCALE
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Timeout("timed out after %.0f s waiting for %s" % (timeout * TIME_SCALE, what))
        time.sleep(0.05)

"""The autopilot: steers a running game to its bottle, tick by tick, from the debug log."""

import os
import time

from .board import HEADINGS, KEY_OF_HEADING, board_maps, find_cell, plan_from_pause
from .screens import pause_text_shown
from .waiting import TIME_SCALE, Timeout


FRAME_LINE = "GAME:FRAME: Doing Frame "
KEYS_READ = "GAME:PLANSZA:MOVE SNAKE:"
BONUS_TAKEN = "GAME:PLANSZA: Snake takes bonus!"
SNAKE_DIES = "GAME:PLANSZA: Snake dies!"


class _LogTail:
    """The game's log from an offset on, read as it grows (only the new bytes)."""

    def __init__(self, run, after):
        self.run = run
        self.end = after
        self.text = ""

    def read(self):
        try:
            with open(os.path.join(self.run.data, "Debug.txt"), "rb") as f:
                f.seek(self.end)
                more = f.read()
        except FileNotFoundError:
            return self.text
        self.end += len(more)
        self.text += more.decode("latin-1")
        return self.text


def last_frame(text):
    """(number, whether its keys were read) of the last tick in `text`, or (0, True)."""
    at = text.rfind(FRAME_LINE)
    if at < 0:
        return 0, True
    line_end = text.find("\n", at)
    if line_end < 0:
        return 0, True
    return int(text[at + len(FRAME_LINE):line_end]), text.find(KEYS_READ, line_end) >= 0


class _Autopilot:
    """Drives one game tick by tick with the pause key; see steer_to_bottle."""

    def __init__(self, run, after, timeout):
        self.run = run
        self.tail = _LogTail(run, after)
        self.timeout = timeout * TIME_SCALE
        self.deadline = time.monotonic() + self.timeout
        self.started = time.monotonic()
        self.trace = []

    def note(self, *what):
        """Keeps what the autopilot did, for the message of a failure."""
        self.trace.append("%6.2f s  %s" % (time.monotonic() - self.started, " ".join(map(str, what))))
        if os.environ.get("BRAMWICK_AUTOPILOT_TRACE"):
            print(self.trace[-1], flush=True)

    def send(self, *keys, delay_ms=0):
        self.note("keys", *keys)
        self.run.key(*keys, delay_ms=delay_ms)

    def progress(self):
        """The snake moved: the time allowed starts again."""
        self.deadline = time.monotonic() + self.timeout

    def check(self):
        """The log so far; True once the bottle is taken. Fails on a death or the deadline."""
        text = self.tail.read()
        if BONUS_TAKEN in text:
            return True
        if SNAKE_DIES in text:
            maps = board_maps(text)
            last = "\n".join(maps[-1][2]) if maps else ""
            raise AssertionError("the autopilot ran the snake into something; last map:\n%s\nits last actions:\n%s"
                                 % (last, "\n".join(self.trace[-12:])))
        if time.monotonic() > self.deadline:
            raise Timeout("the autopilot's game made no step for %d s; its last actions:\n%s"
                          % (self.timeout, "\n".join(self.trace[-12:])))
        return False

    def wait_for_turn(self, paused, wanted):
        """Waits until a tick after `paused` has taken the turn to `wanted` (its
        key read and the buffer emptied); gives up two ticks later, when the key
        must have been lost. True when the bottle is taken meanwhile."""
        start = self.tail.text.rfind("%s%d\n" % (FRAME_LINE, paused))
        while True:
            if self.check():
                return True
            if self.tail.text.find("GAME:PLANSZA: SnakeVector: " + wanted, start) >= 0:
                self.progress()
                return False
            number, read = last_frame(self.tail.text)
            if number >= paused + 3 and read:
                self.note("the turn was not taken")
                return False
            time.sleep(0.01)

    def wait_for_pause(self, after_frame, bottle_ends=True):
        """Waits for the game paused in a tick after `after_frame`: its frame
        line stands last in the log with its keys unread, the pause text is on
        the screen, and the game's main thread has run on since without
        reading them (a tick that merely waits for the processor shows the
        same log, and the text of an earlier pause may still be up). Returns
        that tick's number, or None when the bottle is taken meanwhile (unless
        not `bottle_ends`: then None when the snake dies after it)."""
        while True:
            if self.check() and (bottle_ends or SNAKE_DIES in self.tail.text):
                return None
            number, read = last_frame(self.tail.text)
            if number > after_frame and not read:
                self.progress()
                if pause_text_shown(self.run.screenshot()) and self.run.settle():
                    if last_frame(self.tail.read()) == (number, False):
                        return number
                    continue
            time.sleep(0.01)

    def drive(self):
        """Steers to the bottle; returns with the game running."""
        self.pause_asked = False
        self.steer()
        if self.pause_asked:
            # The bottle came in a step the autopilot had not stopped before (a
            # P was late); that P still pauses the game, in a tick after the
            # bottle's. The game goes on from there, for the test's own keys.
            text = self.tail.text
            bottle_frame = int(text[text.rfind(FRAME_LINE, 0, text.find(BONUS_TAKEN)) + len(FRAME_LINE):]
                               .split("\n", 1)[0])
            paused = self.wait_for_pause(bottle_frame, bottle_ends=False)
            if paused is not None:  # else the snake met something after the bottle: the game is over
                self.note("paused in tick", paused, "after the bottle")
                self.send("p")

    def ask_pause(self, *keys, delay_ms=0):
        """Sends keys whose last P pauses the game in a tick to come."""
        self.send(*keys, delay_ms=delay_ms)
        self.pause_asked = True

    def steer(self):
        while True:
            if self.check():
                return
            number, read = last_frame(self.tail.text)
            if number:
                break
            time.sleep(0.02)
        self.ask_pause("p")
        after_frame = number if read else number - 1
        while True:
            paused = self.wait_for_pause(after_frame)
            if paused is None:
                return
            self.pause_asked = False
            self.note("paused in tick", paused)
            maps = board_maps(self.tail.text)
            _, heading, rows = maps[-1] if maps else (0, "UP", None)
            bottle = find_cell(rows, "%") if rows else None
            head = find_cell(rows, "+") if rows else None
            wanted = plan_from_pause(rows, heading) if rows else heading
            if head and bottle and (head[0] + HEADINGS[heading][0], head[1] + HEADINGS[heading][1]) == bottle:
                self.send("p")  # the step under way takes the bottle; the game runs on
                while not self.check():
                    time.sleep(0.01)
                return
            if wanted == heading:
                # One step, and the pause again in the next tick. The next tick may
                # come at once, so both keys go together; a P in the same
                # millisecond as the last is taken for it held down and dropped.
                self.ask_pause("p", "p", delay_ms=3)
                after_frame = paused
                continue
            self.send("p", KEY_OF_HEADING[wanted])
            if self.wait_for_turn(paused, wanted):
                return
            self.ask_pause("p")
            after_frame = paused + 1


def steer_to_bottle(run, timeout=60, after=0):
    """Steers a running game to its bottle and returns once the log reports
    it taken, with the game running on; fails when the snake dies or the game
    makes no step for `timeout` seconds.

    Only the log from offset `after` on counts (the start of this game when a
    run plays several). The autopilot keeps the game paused while it decides:
    P pauses the game in the next tick, before that tick's step; "P P" resumes
    it for one straight step and pauses it again in the tick after; "P Right"
    resumes it and the next tick turns. A pause is taken as such when its tick's
    frame line stands without the line of its keys and the pause text is shown.
    So the snake steers only as fast as the autopilot keeps up, at any speed and
    on a busy machine; only after a turn does the game run free until the next
    P arrives, and the path keeps room ahead there. A slow speed (2 or 3)
    keeps that free run short.
    """
    _Autopilot(run, after, timeout).drive()

"""The autopilot's choice while the game stands paused, on board maps as the
log writes them: the step under way goes straight on, a turn chosen now is
taken in the next tick, and the step after a turn goes straight again."""

import unittest

from harness.board import MAP_COLUMNS, MAP_ROWS, plan_from_pause


def board(head, bottle, body=()):
    """A walled map with the head '+', the bottle '%' and body cells '|'."""
    rows = [["#" if x in (0, MAP_COLUMNS - 1) or y in (0, MAP_ROWS - 1) else "." for x in range(MAP_COLUMNS)]
            for y in range(MAP_ROWS)]
    for x, y in body:
        rows[y][x] = "|"
    rows[head[1]][head[0]] = "+"
    rows[bottle[1]][bottle[0]] = "%"
    return ["".join(row) for row in rows]


class PlanFromPause(unittest.TestCase):
    def test_choices(self):
        cases = [
            # (what, head, heading, bottle, body, the headings that will do)
            ("the bottle straight ahead", (16, 12), "UP", (16, 5), (), "UP"),
            # The step under way ends on (16, 11); turning there would force a
            # second step right along row 11, so the turn comes one row higher.
            ("a turn one step later, onto the bottle's row", (16, 12), "UP", (20, 10), (), "UP"),
            ("the bottle's row reached: turn now", (16, 11), "UP", (20, 10), (), "RIGHT"),
            # Right and at once down would reach it in two steps; between two
            # turns there is always a straight step, so it is a longer way round.
            ("a U-turn keeps a straight step between its turns", (16, 12), "UP", (17, 12), (), "UP LEFT"),
            ("the wall after the step under way: turn towards the bottle", (16, 2), "UP", (5, 20), (), "LEFT"),
            ("the bottle beyond the forced step after a turn", (3, 12), "UP", (1, 11), (), "LEFT"),
            # Turning left now leads into a pocket of two cells closed by the
            # body: a pause that comes late would end there.
            ("no turn into a pocket without room", (10, 12), "UP",
             (4, 3), [(7, y) for y in range(2, 12)] + [(8, 10), (9, 10)], "UP RIGHT"),
            # No way to the bottle: the longest free run (15 cells left of (16, 11)).
            ("walled-in bottle: the longest run", (16, 12), "UP", (4, 4),
             [(3, 3), (4, 3), (5, 3), (3, 4), (5, 4), (3, 5), (4, 5), (5, 5)], "LEFT"),
            ("walled-in bottle near the top wall: turn to the longer side", (10, 2), "UP", (28, 20),
             [(27, 19), (28, 19), (29, 19), (27, 20), (29, 20), (27, 21), (28, 21), (29, 21)], "RIGHT"),
        ]
        for what, head, heading, bottle, body, expected in cases:
            with self.subTest(what):
                self.assertIn(plan_from_pause(board(head, bottle, body), heading), expected.split())


if __name__ == "__main__":
    unittest.main()

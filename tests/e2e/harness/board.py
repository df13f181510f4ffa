"""The board as the debug log maps it, and the paths the snake can take across it."""

import heapq


MAP_HEADER = "GAME:PLANSZA: Map screenshot\n"
MAP_ROWS, MAP_COLUMNS = 24, 32
HEADINGS = {"UP": (0, -1), "DOWN": (0, 1), "LEFT": (-1, 0), "RIGHT": (1, 0)}
KEY_OF_HEADING = {"UP": "Up", "DOWN": "Down", "LEFT": "Left", "RIGHT": "Right"}
REVERSE = {"UP": "DOWN", "DOWN": "UP", "LEFT": "RIGHT", "RIGHT": "LEFT"}


def board_maps(log):
    """Every complete board map in the log, in order: (offset after it, heading, rows)."""
    maps = []
    position = log.find(MAP_HEADER)
    while position >= 0:
        start = position + len(MAP_HEADER)
        rows = log[start:].split("\n", MAP_ROWS)[:MAP_ROWS]
        if len(rows) < MAP_ROWS or any(len(row) != MAP_COLUMNS for row in rows):
            break  # still being written
        end = start + MAP_ROWS * (MAP_COLUMNS + 1)
        vector = log.rfind("GAME:PLANSZA: SnakeVector: ", 0, position)
        heading = log[vector:position].split("\n", 1)[0].rsplit(" ", 1)[-1] if vector >= 0 else None
        maps.append((end, heading, rows))
        position = log.find(MAP_HEADER, end)
    return maps


def find_cell(rows, char):
    for y, row in enumerate(rows):
        x = row.find(char)
        if x >= 0:
            return x, y
    return None


def plan_heading(rows, heading):
    """The heading to take next to reach the bottle on this map, never reversing.

    A cheapest-path search over (cell, heading) with every step costing 1 and a
    turn whose straight-on cell is deadly costing 20 more: a key that reaches
    the game one step late then still leaves the snake alive to plan again.
    The body counts as solid, as it will for most of the way.
    """
    head, bottle = find_cell(rows, "+"), find_cell(rows, "%")
    if head is None:
        return heading

    def free(x, y):
        return 0 <= x < MAP_COLUMNS and 0 <= y < MAP_ROWS and rows[y][x] in ".%"

    best = {}
    queue = []
    for first in HEADINGS:
        if first == REVERSE[heading]:
            continue
        dx, dy = HEADINGS[first]
        cell = (head[0] + dx, head[1] + dy)
        if free(*cell):
            cost = 1 + (20 if first != heading and not free(head[0] + HEADINGS[heading][0],
                                                            head[1] + HEADINGS[heading][1]) else 0)
            heapq.heappush(queue, (cost, cell, first, first))
    while queue:
        cost, cell, going, first = heapq.heappop(queue)
        if bottle is not None and cell == bottle:
            return first
        if best.get((cell, going), 1 << 30) <= cost:
            continue
        best[(cell, going)] = cost
        ahead_free = free(cell[0] + HEADINGS[going][0], cell[1] + HEADINGS[going][1])
        for turn, (dx, dy) in HEADINGS.items():
            if turn == REVERSE[going]:
                continue
            nxt = (cell[0] + dx, cell[1] + dy)
            if free(*nxt):
                penalty = 20 if turn != going and not ahead_free else 0
                heapq.heappush(queue, (cost + 1 + penalty, nxt, turn, first))
    # No way to the bottle: stay alive as long as possible.
    for option in [heading] + [h for h in HEADINGS if h not in (heading, REVERSE[heading])]:
        dx, dy = HEADINGS[option]
        if free(head[0] + dx, head[1] + dy):
            return option
    return heading


def plan_from_pause(rows, heading, margin=2):
    """The heading for the step after the one under way, as the autopilot
    decides it while the game is paused (see steer_to_bottle).

    The game stands paused in a tick whose step goes straight on; a turn chosen
    now is taken in the tick after, and the step after that goes straight
    again before the next pause can be asked for. A cheapest-path search over
    (cell, heading, may turn) with those rules; a turn is dearer by 30 for each
    of the `margin` cells beyond that forced straight step that is not free
    (the next pause may come late), a straight step towards a cell that is not
    free by 10 (the pause may come a tick late), and entering the bottle with
    no free cell ahead costs 15 (the game runs on after it). The body counts as
    solid.
    """
    head, bottle = find_cell(rows, "+"), find_cell(rows, "%")
    if head is None:
        return heading

    def free(cell):
        x, y = cell
        return 0 <= x < MAP_COLUMNS and 0 <= y < MAP_ROWS and rows[y][x] in ".%"

    def ahead(cell, going, n=1):
        return cell[0] + HEADINGS[going][0] * n, cell[1] + HEADINGS[going][1] * n

    start = ahead(head, heading)
    if not free(start) or start == bottle:
        return heading

    def room_cost(cell, going):
        cost = 0
        for n in range(1, margin + 1):
            beyond = ahead(cell, going, n)
            if beyond == bottle:
                break
            if not free(beyond):
                cost += 30 * (margin + 1 - n)
                break
        return cost

    queue = [(0, 0, start, heading, True, None)]
    best = {}
    order = 0
    while queue:
        cost, _, cell, going, may_turn, first = heapq.heappop(queue)
        if cell == bottle:
            return first or heading
        if best.get((cell, going, may_turn), 1 << 30) <= cost:
            continue
        best[(cell, going, may_turn)] = cost
        for turn in HEADINGS:
            if turn == REVERSE[going] or (turn != going and not may_turn):
                continue
            nxt = ahead(cell, turn)
            if not free(nxt):
                continue
            step_cost = 1
            if turn != going:
                forced = ahead(nxt, turn)
                if forced != bottle and nxt != bottle and not free(forced):
                    continue
                step_cost += room_cost(forced, turn) if nxt != bottle and forced != bottle else 0
            elif nxt != bottle and not free(ahead(nxt, turn)):
                step_cost += 10  # a pause that comes a tick late leaves no way out
            if nxt == bottle and not free(ahead(nxt, turn)):
                step_cost += 15
            order += 1
            heapq.heappush(queue, (cost + step_cost, order, nxt, turn, turn == going, first or turn))
    # No way to the bottle: the longest free run.
    def run_length(going):
        n, cell = 0, start
        while free(ahead(cell, going)) and n < MAP_COLUMNS:
            cell, n = ahead(cell, going), n + 1
        return n
    options = [h for h in HEADINGS if h != REVERSE[heading]]
    return max(options, key=lambda h: (run_length(h), h == heading))

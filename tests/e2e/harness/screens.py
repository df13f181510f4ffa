"""What the game's screens look like, and the menu keys that move between them."""

from .x_server import WIDTH


RED = (255, 0, 0)
MENU_GREEN = (100, 255, 100)
WHITE = (255, 255, 255)
AMBER = (255, 205, 4)
PAUSE_YELLOW = (255, 200, 4)
CREDITS_GREEN = (123, 255, 64)

MENU_X, MENU_Y, MENU_PITCH = 240, 194, 23
MENU_TEXT_X = 266
MAIN_MENU_ROWS = ("New Game", "Highscores", "Options", "Credits", "Exit Game")
OPTIONS_X, OPTIONS_Y = 386, 240
HIGHSCORE_ROW_Y, HIGHSCORE_PITCH = 50, 43


def menu_row_box(row, x0=MENU_X, x1=MENU_X + 326, top=MENU_Y):
    """The screen box (x0, y0, x1, y1) of one 23-pixel menu row."""
    y0 = top + row * MENU_PITCH
    return x0, y0, x1, y0 + MENU_PITCH


def highlighted_menu_row(shot):
    """The main-menu row drawn with the red star and text, or None when no row is."""
    rows = [row for row in range(len(MAIN_MENU_ROWS))
            if shot.count_shade(RED, menu_row_box(row, MENU_X, MENU_X + 20)) > 10
            and shot.count(RED, menu_row_box(row, MENU_TEXT_X, MENU_X + 326)) > 50]
    return rows[0] if len(rows) == 1 else None


def main_menu_shown(shot, row=0):
    """The main menu with `row` highlighted and the other rows in light green."""
    if highlighted_menu_row(shot) != row:
        return False
    return all(shot.count(MENU_GREEN, menu_row_box(other, MENU_TEXT_X)) > 50
               for other in range(len(MAIN_MENU_ROWS)) if other != row)


def highscore_table_shown(shot):
    """The high-score screen: the amber title on top, the red row numbers down the left."""
    return (shot.count(AMBER, (200, 0, 440, 50)) > 200
            and all(shot.count(RED, (32, y, 80, y + 35)) > 20
                    for y in range(HIGHSCORE_ROW_Y, 480 - 43, HIGHSCORE_PITCH)))


def region(shot, box):
    """The raw pixels of a box, to tell whether a part of the screen has changed."""
    x0, y0, x1, y1 = box
    return b"".join(shot.raw[(y * WIDTH + x0) * 3:(y * WIDTH + x1) * 3] for y in range(y0, y1))


def press_and_wait(run, key, predicate, what, timeout=20):
    """Sends one key and waits until the screen shows its effect and the game
    has gone on past it (see GameProcess.settle), so the next key is not lost."""
    run.key(key)
    shot = run.wait_for_screen(predicate, timeout=timeout, what=what)
    run.settle()
    return shot


def open_main_menu(run):
    """Starts the game and waits for the main menu with "New Game" highlighted."""
    run.start()
    return run.wait_for_screen(main_menu_shown, timeout=30, what="the main menu")


def move_highlight_to(run, row):
    """Moves the main menu's highlight down to `row`, one key and one redraw at a time."""
    current = highlighted_menu_row(run.screenshot())
    while current != row:
        key = "Down" if current < row else "Up"
        target = current + (1 if key == "Down" else -1)
        press_and_wait(run, key, lambda s, t=target: main_menu_shown(s, t), "menu row %d" % target)
        current = target


def set_speed(run, speed, start=10):
    """Opens Options, edits the speed from `start` to `speed` and closes the submenu.

    Each step waits for the row to redraw (the editor empties the key buffer
    after an arrow key). Leaves the main menu with "Options" highlighted.
    """
    move_highlight_to(run, 2)
    # The whole row to the screen's edge: the options menu grows for "Game
    # Speed : 20", and from 10 up only the last digit changes, beyond 186.
    options = (OPTIONS_X, OPTIONS_Y, WIDTH, OPTIONS_Y + 23)
    press_and_wait(run, "Right", lambda s: s.count_shade(RED, (OPTIONS_X, OPTIONS_Y, OPTIONS_X + 20,
                                                               OPTIONS_Y + 23)) > 10, "the options menu")
    press_and_wait(run, "Return", lambda s: s.count(WHITE, options) > 100, "the speed editor")
    key = "Down" if speed < start else "Up"
    for _ in range(abs(speed - start)):
        before = region(run.screenshot(), options)
        press_and_wait(run, key, lambda s, b=before: region(s, options) != b and s.count(WHITE, options) > 100,
                       "the speed row redrawn")
    press_and_wait(run, "Return", lambda s: s.count(RED, options) > 100, "the speed editor closed")
    press_and_wait(run, "Escape", lambda s: s.count(RED, options) == 0, "the options menu closed")


PAUSE_TEXT_BOX = (120, 170, 520, 310)


def pause_text_shown(shot):
    """The yellow "Paused" across the middle of the board."""
    return shot.count(PAUSE_YELLOW, PAUSE_TEXT_BOX, tolerance=20) > 300


def game_over_box_shown(shot):
    """The game-over box: black, with red text, centred on the screen."""
    box = (250, 200, 390, 280)
    if shot.count_shade(RED, box) < 300:
        return False
    left, top, right, bottom = shot.bounds(RED, tolerance=40) or (0, 0, 0, 0)
    return abs((left + right) / 2 - 320) <= 8 and 200 <= top and bottom <= 280


def name_entry_shown(shot, place):
    """The high-score screen with the name entry's amber cursor (or a name typed) in row `place`."""
    top = HIGHSCORE_ROW_Y + HIGHSCORE_PITCH * place
    return highscore_table_shown(shot) and shot.count_shade(AMBER, (80, top, 440, top + HIGHSCORE_PITCH)) > 5


def wait_for_name_entry(run, place):
    """Waits until the name entry of row `place` takes keys. The table shows before it
    does, and in that gap an M is the key that silences the tune, not a letter."""
    run.wait_for_screen(lambda s: name_entry_shown(s, place), what="the name entry's cursor")


def paused_shown(shot):
    bounds = shot.bounds(PAUSE_YELLOW, tolerance=20)
    if not bounds:
        return False
    left, top, right, bottom = bounds
    return abs((left + right) / 2 - 320) <= 8 and 180 <= top <= 240 <= bottom <= 300

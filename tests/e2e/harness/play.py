"""Passages of play from the main menu on: the game-over box, the name entry, back to the menu."""

from .autopilot import steer_to_bottle
from .screens import (game_over_box_shown, highscore_table_shown, main_menu_shown, move_highlight_to, set_speed,
                      wait_for_name_entry)
from .waiting import wait_until


def passed_to_highscores(run, after=0):
    """Waits for the game's hand-off line; returns (points, place)."""
    text = "GAME:HIGHSCORE: Passed to highscores with "
    end = run.wait_for_log(text, after=after)
    line = wait_until(lambda: (lambda log: log[end:log.find("\n", end)] if log.find("\n", end) > 0 else None)(
        run.log()), 10, "the hand-off line")
    words = line.split()
    return int(words[0]), int(words[3])


def leave_game_over(run, name_keys=("Return",)):
    """SPACE on the game-over box, the name entry if the score placed, SPACE on the table.

    Returns (points, place) of the hand-off; ends on the main menu.
    """
    start = len(run.log())
    run.key("space")
    points, place = passed_to_highscores(run, after=start)
    if place != 50:
        if points != 0:
            run.key(*name_keys)
        run.wait_for_screen(highscore_table_shown, what="the high-score table")
        run.key("space")
    run.wait_for_screen(main_menu_shown, what="the main menu after the game")
    return points, place


def reach_name_entry(run):
    """From the main menu: a slow game steered to its bottle, ESC, SPACE on the box, and the
    high-score screen waiting for the name of the first place. Returns (points, place, bonuses)."""
    set_speed(run, 2)
    move_highlight_to(run, 0)
    run.key("Return")
    steer_to_bottle(run)
    run.key("Escape")
    run.wait_for_screen(game_over_box_shown, what="the game-over box")
    bonuses = run.log().count("GAME:PLANSZA: Snake takes bonus!")
    start = len(run.log())
    run.key("space")
    points, place = passed_to_highscores(run, after=start)
    wait_for_name_entry(run, place)
    return points, place, bonuses


def wait_for_menu(run):
    run.wait_for_screen(lambda s: s.count((255, 0, 0), (240, 194, 566, 332)) > 50, what="the main menu")


def menu_key(run, name):
    """Presses one key in a menu and waits until the menu has redrawn: the
    menus empty the key buffer after an arrow key, so keys sent in a burst
    may be lost on a busy machine."""
    before = run.screenshot().raw
    run.key(name)
    run.wait_for_screen(lambda s: s.raw != before, what="the menu's answer to %s" % name)


def reach_game_over_box(run, speed=2):
    """From the main menu: a game at `speed` ended with ESC after one bottle,
    up to its game-over box. Returns where the game's log began."""
    wait_for_menu(run)
    set_speed(run, speed)
    move_highlight_to(run, 0)
    after = len(run.log())
    run.key("Return")
    run.wait_for_log("GAME:Installing Timer:", after=after)
    steer_to_bottle(run, timeout=90, after=after)
    run.key("Escape")
    run.wait_for_log("GAME_QUIT", after=after)
    return after


def play_one_bottle(run, speed=2):
    """From the main menu: a game at `speed` that ends (ESC, SPACE) after one
    bottle. Returns (score, place) from the log."""
    after = reach_game_over_box(run, speed)
    run.key("space")
    end = run.wait_for_log(" place\n", after=after)
    line = run.log()[:end].rsplit("\n", 2)[-2]
    words = line.split()
    return int(words[-5]), int(words[-2])

"""The picture on the screen: enlarged by a whole factor where one of 2 or more fits,
filtered to the largest 4:3 size elsewhere, centred, black around it; the same on X
screens of 8, 15, 16 and 24 bits.

Every screenshot of a whole factor is checked to be the game's 640x480 picture
exactly enlarged at its place (the harness fails on anything else); the pictures
of a tour of the screens are then compared with those of the same tour on a
640x480 screen. Filtered pictures are compared with what the filter may make of
the reference, other depths within the rounding the depth forces.
"""

import collections
import sys
import unittest

from harness.game_process import GameProcess
from harness.play import leave_game_over
from harness.screens import (CREDITS_GREEN, OPTIONS_X, OPTIONS_Y, PAUSE_YELLOW, RED, game_over_box_shown,
                             highscore_table_shown, main_menu_shown, move_highlight_to, open_main_menu, paused_shown,
                             press_and_wait, region, set_speed)
from harness.waiting import wait_until
from harness.x_server import HEIGHT, WIDTH

OPTIONS_BOX = (OPTIONS_X, OPTIONS_Y, OPTIONS_X + 186, OPTIONS_Y + 46)
LARGE = (1600, 1200)
# The walls that no snake, bottle or score reaches: the bottom row and both sides.
WALLS = ((0, 460, 640, 480), (0, 20, 20, 460), (620, 20, 640, 460))
PAUSE_ICON = (30, 30, 50, 50)


def options_shown(shot):
    return shot.count_shade(RED, (OPTIONS_X, OPTIONS_Y, OPTIONS_X + 20, OPTIONS_Y + 23)) > 10


def board_shown(shot):
    return all(shot.count((0, 0, 0), box) < 100 for box in WALLS)


def tour(run):
    """The screens of one visit to every menu and one short game, paused once; ends with the program closed."""
    seen = {"menu": open_main_menu(run)}
    move_highlight_to(run, 2)
    seen["options"] = press_and_wait(run, "Right", options_shown, "the options menu")
    press_and_wait(run, "Escape", lambda s: main_menu_shown(s, 2) and s.count(RED, OPTIONS_BOX) == 0,
                   "the options menu closed")
    move_highlight_to(run, 1)
    seen["table"] = press_and_wait(run, "Return", highscore_table_shown, "the high-score table")
    press_and_wait(run, "space", lambda s: main_menu_shown(s, 1), "the main menu after the table")
    set_speed(run, 2)  # three steps a second: the keys reach the snake long before the wall does
    move_highlight_to(run, 0)
    run.key("Return")
    run.wait_for_log("GAME:FRAME: Doing Frame 2\n")
    run.key("Left")  # away from the wall ahead; a taken turn empties the key buffer
    run.wait_for_log("GAME:PLANSZA: SnakeVector: LEFT")
    run.key("p")
    seen["paused"] = run.wait_for_screen(lambda s: paused_shown(s) and board_shown(s), what="the pause screen")
    run.key("p")
    run.key("Escape")
    run.wait_for_log("GAME:PLANSZA:MOVE SNAKE: GAME_QUIT")
    seen["game over"] = run.wait_for_screen(game_over_box_shown, what="the game-over box")
    seen["bottles"] = run.log().count("GAME:PLANSZA: Snake takes bonus!")
    leave_game_over(run)
    run.key("Escape")
    assert run.wait_exit() == 0
    return seen


class LargeScreen(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with GameProcess(args=["-nosound", "-debug"]) as run:
            cls.reference = tour(run)

    def assert_same_screens(self, seen):
        # Screens that look the same every time, pixel for pixel.
        for name in ("menu", "options", "table"):
            with self.subTest(screen=name):
                self.assertEqual(seen[name].raw, self.reference[name].raw)
        # The board's own parts; the snake and the bottle differ from game to game.
        for box in WALLS:
            self.assertEqual(region(seen["paused"], box), region(self.reference["paused"], box))
        self.assertEqual(region(seen["paused"], PAUSE_ICON), region(self.reference["paused"], PAUSE_ICON))
        self.assertEqual(seen["paused"].bounds(PAUSE_YELLOW, tolerance=20),
                         self.reference["paused"].bounds(PAUSE_YELLOW, tolerance=20))
        # The box is opaque: inside its text's bounds it is the same for the same score.
        if seen["bottles"] == self.reference["bottles"]:
            box = self.reference["game over"].bounds(RED, tolerance=40)
            box = (box[0], box[1], box[2] + 1, box[3] + 1)
            self.assertEqual(region(seen["game over"], box), region(self.reference["game over"], box))

    def test_full_screen_shows_the_picture_twice_as_large_in_the_middle(self):
        with GameProcess(args=["-nosound", "-debug"], screen=LARGE, picture=(2, 160, 120, False)) as run:
            seen = tour(run)
            self.assertEqual(run.log().count("GRAPHICS:Graphics mode initialization OK!\n"), 1)
        self.assert_same_screens(seen)

    def test_a_window_twice_as_large_fits_nine_tenths_of_the_screen(self):
        with GameProcess(args=["-nosound", "-debug", "-window"], screen=LARGE, picture=(2, 0, 0, True)) as run:
            seen = tour(run)
        self.assert_same_screens(seen)

    def test_scale_fixes_the_factor_up_to_what_fits(self):
        cases = [(["-scale", "1"], (1, 480, 360, False)),
                 (["-scale", "3"], (2, 160, 120, False)),
                 (["-scale", "7"], (2, 160, 120, False)),
                 (["-window", "-scale", "1"], (1, 0, 0, True))]
        for args, picture in cases:
            with self.subTest(args=args), GameProcess(args=["-nosound"] + args, screen=LARGE,
                                                  picture=picture) as run:
                self.assertEqual(open_main_menu(run).raw, self.reference["menu"].raw)
                run.key("Escape")
                self.assertEqual(run.wait_exit(), 0)


# -- other depths ---------------------------------------------------------------

# How far a channel may be from the 24-bit screen's: the 8-bit screen's colour cube
# has six levels a channel (half a step, and the palette's 6 bits), 15 bits lose
# the lowest bit of green, and the X server widens 5 and 6 bits to 8 its own way.
DEPTH_ROUNDING = {8: 29, 15: 8, 16: 4}


def channels_near(a, b, tolerance):
    """The largest difference of two raw pictures' channels is within `tolerance`;
    returns (ok, index of the first channel beyond it)."""
    if len(a) != len(b):
        return False, -1
    for i, (x, y) in enumerate(zip(a, b)):
        if abs(x - y) > tolerance:
            return False, i
    return True, None


def colours(raw, least=20):
    """The colours that at least `least` pixels of a raw picture have."""
    # Each pixel widened to a 32-bit word, so that they are counted at C speed.
    words = bytearray(len(raw) // 3 * 4)
    words[0::4], words[1::4], words[2::4] = raw[0::3], raw[1::3], raw[2::3]
    counts = collections.Counter(memoryview(words).cast("I"))
    return [tuple(word.to_bytes(4, sys.byteorder)[:3]) for word, n in counts.items() if n >= least]


def credits_shown(shot, tolerance=12):
    return shot.count(CREDITS_GREEN, (0, 0, 640, 480), tolerance=tolerance) > 100 and not main_menu_shown(shot, 3)


def scrolled_credits_colours(run):
    """Every colour the credits show from their start to their own end: lines of other
    colours and the logo scroll in later, so a shot taken later may show colours that an
    earlier one did not."""
    open_main_menu(run)
    move_highlight_to(run, 3)
    run.key("Return")
    run.wait_for_screen(credits_shown, what="the credits")
    seen = set()

    def ended():
        shot = run.screenshot()
        seen.update(colours(shot.raw, least=1))
        return main_menu_shown(shot, 3)
    wait_until(ended, 40, "the end of the credits")
    return seen


def depth_tour(run, tolerance=12):
    """The menu, the high-score table, a paused board and the credits; ends with the program closed."""
    seen = {"menu": open_main_menu(run)}
    move_highlight_to(run, 1)
    seen["table"] = press_and_wait(run, "Return", highscore_table_shown, "the high-score table")
    press_and_wait(run, "space", lambda s: main_menu_shown(s, 1), "the main menu after the table")
    set_speed(run, 2)
    move_highlight_to(run, 0)
    run.key("Return")
    run.wait_for_log("GAME:FRAME: Doing Frame 2\n")
    run.key("Left")
    run.wait_for_log("GAME:PLANSZA: SnakeVector: LEFT")
    run.key("p")
    seen["paused"] = run.wait_for_screen(lambda s: paused_shown(s) and board_shown(s), what="the pause screen")
    run.key("p")
    run.key("Escape")
    run.wait_for_log("GAME:PLANSZA:MOVE SNAKE: GAME_QUIT")
    run.wait_for_screen(game_over_box_shown, what="the game-over box")
    leave_game_over(run)
    move_highlight_to(run, 3)
    seen["credits"] = press_and_wait(run, "Return", lambda s: credits_shown(s, tolerance), "the credits")
    press_and_wait(run, "Escape", lambda s: main_menu_shown(s, 3), "the main menu after the credits")
    run.key("Escape")
    assert run.wait_exit() == 0
    return seen


class ScreenDepths(unittest.TestCase):
    """The game draws at 16 bits; the screen's depth must not change what the player sees."""

    @classmethod
    def setUpClass(cls):
        with GameProcess(args=["-nosound", "-debug"]) as run:
            cls.reference = depth_tour(run)
        with GameProcess(args=["-nosound"]) as run:
            cls.reference_colours = scrolled_credits_colours(run)

    def assert_near(self, seen, reference, tolerance, what):
        ok, at = channels_near(seen, reference, tolerance)
        if not ok:
            pixel = at // 3 if at is not None and at >= 0 else -1
            self.fail("%s: pixel (%d, %d) is %s, not within %d of %s" % (
                what, pixel % WIDTH, pixel // WIDTH, tuple(seen[pixel * 3:pixel * 3 + 3]), tolerance,
                tuple(reference[pixel * 3:pixel * 3 + 3])))

    def test_every_depth_shows_the_24_bit_pictures(self):
        for depth, tolerance in DEPTH_ROUNDING.items():
            with self.subTest(depth=depth):
                with GameProcess(args=["-nosound", "-debug"], depth=depth) as run:
                    seen = depth_tour(run, tolerance=max(12, tolerance))
                for name in ("menu", "table"):
                    self.assert_near(seen[name].raw, self.reference[name].raw, tolerance, name)
                for box in WALLS + (PAUSE_ICON,):
                    self.assert_near(region(seen["paused"], box), region(self.reference["paused"], box),
                                     tolerance, "the board's walls and pause icon %s" % (box,))
                # The credits scroll, so no two shots match: every colour that covers
                # some of them is near one the 24-bit screen showed.
                for colour in colours(seen["credits"].raw, least=50):
                    self.assertTrue(any(all(abs(a - b) <= tolerance for a, b in zip(colour, known))
                                        for known in self.reference_colours),
                                    "the credits show %s" % (colour,))

    def test_a_switch_to_a_window_and_back_keeps_the_colours(self):
        # At 8 bits the shot must find the game's own window, which a switch replaces.
        for depth in (15,):
            with self.subTest(depth=depth), GameProcess(args=["-nosound", "-debug"], depth=depth) as run:
                open_main_menu(run)
                for key, line in (("F11", "GRAPHICS:Display switched to window\n"),
                                  ("F11", "GRAPHICS:Display switched to full screen\n")):
                    after = len(run.log())
                    run.key(key)
                    run.wait_for_log(line, after=after)
                menu = run.wait_for_screen(main_menu_shown, what="the main menu after the switches")
                self.assert_near(menu.raw, self.reference["menu"].raw, DEPTH_ROUNDING[depth], "menu")
                run.key("Escape")
                self.assertEqual(run.wait_exit(), 0)


# -- filtered sizes ---------------------------------------------------------------

def expected_shrunk(reference, width, height):
    """The reference picture averaged over 2x2 blocks: a filtered half size."""
    out = bytearray()
    for y in range(height):
        for x in range(width):
            for c in range(3):
                total = sum(reference[((2 * y + dy) * WIDTH + 2 * x + dx) * 3 + c] for dy in (0, 1) for dx in (0, 1))
                out.append(total // 4)
    return bytes(out)


def sampled(raw, width, height):
    """The 640x480 picture read back from a filtered enlargement: each picture pixel's
    screen pixel at the middle of its place."""
    out = bytearray()
    for py in range(HEIGHT):
        y = int((py + 0.5) * height / HEIGHT)
        for px in range(WIDTH):
            x = int((px + 0.5) * width / WIDTH)
            out += raw[(y * width + x) * 3:(y * width + x) * 3 + 3]
    return bytes(out)


class FittedScreens(unittest.TestCase):
    """Sizes where no factor of 2 fits, and -scale fit anywhere: the largest 4:3 size, filtered."""

    @classmethod
    def setUpClass(cls):
        with GameProcess(args=["-nosound"]) as run:
            cls.menu = open_main_menu(run).raw
            run.key("Escape")
            assert run.wait_exit() == 0

    def wait_for_filtered(self, run, expected, tolerance):
        """Waits until the filtered picture, read by `expected`'s reader, matches it."""
        reader, wanted = expected
        last = [None]

        def matches():
            last[0] = reader(run.filtered_shot())
            return channels_near(last[0], wanted, tolerance)[0]
        try:
            wait_until(matches, 30, "the filtered main menu")
        except AssertionError:
            ok, at = channels_near(last[0], wanted, tolerance)
            self.fail("pixel (%d, %d) of the picture differs" % (at // 3 % WIDTH, at // 3 // WIDTH))

    def test_no_factor_of_2_fits_so_the_largest_4_3_size_is_filtered(self):
        # In the middle of each pixel's place the filter blends at most an
        # eighth of a neighbour in each direction (scaled down by less than a
        # half from the next whole factor): 1 - (7/8)^2 of the colour.
        cases = [((1366, 768), [], (1024, 768, 171, 0)),
                 ((1600, 1200), ["-scale", "fit"], (1600, 1200, 0, 0)),
                 ((1024, 768), [], (1024, 768, 0, 0))]
        for screen, args, fit in cases:
            with self.subTest(screen=screen, args=args), GameProcess(args=["-nosound"] + args, screen=screen) as run:
                self.assertEqual(run.filtered, fit)
                run.start()
                width, height = fit[0], fit[1]
                self.wait_for_filtered(run, (lambda raw: sampled(raw, width, height), self.menu), 64)
                run.key("Escape")
                self.assertEqual(run.wait_exit(), 0)

    def test_a_screen_smaller_than_the_picture_shows_it_whole_shrunk(self):
        with GameProcess(args=["-nosound"], screen=(320, 240)) as run:
            self.assertEqual(run.filtered, (320, 240, 0, 0))
            run.start()
            # Each screen pixel is the mean of its 2x2 block, within the filter's rounding.
            self.wait_for_filtered(run, (lambda raw: raw, expected_shrunk(self.menu, 320, 240)), 12)
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)

    def test_scale_1_keeps_its_meaning_and_a_window_is_capped_at_the_desktop(self):
        cases = [(["-scale", "1"], (1, 363, 144, False)),
                 (["-window", "-scale", "2"], (1, 0, 0, True)),
                 (["-window", "-scale", "4"], (1, 0, 0, True))]
        for args, picture in cases:
            with self.subTest(args=args), GameProcess(args=["-nosound"] + args, screen=(1366, 768),
                                                  picture=picture) as run:
                self.assertEqual(open_main_menu(run).raw, self.menu)
                run.key("Escape")
                self.assertEqual(run.wait_exit(), 0)

    def test_screenshots_of_a_filtered_picture_are_refused(self):
        with GameProcess(args=["-nosound"], screen=(1366, 768)) as run:
            run.start()
            with self.assertRaisesRegex(AssertionError, "filtered"):
                run.screenshot()


if __name__ == "__main__":
    unittest.main()

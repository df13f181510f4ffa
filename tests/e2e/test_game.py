"""One game of the real program: steering, pause, game over and its log."""

import re
import time
import unittest

from harness.board import MAP_COLUMNS, MAP_ROWS, board_maps, find_cell
from harness.game_process import GameProcess
from harness.play import leave_game_over
from harness.screens import game_over_box_shown, move_highlight_to, open_main_menu, paused_shown, set_speed


def blue_dominant(pixel):
    r, g, b = pixel
    return b > r + 20 and b > g + 20


def green_dominant(pixel):
    r, g, b = pixel
    return g > r + 20 and g > b + 20


def frames(log):
    return [int(n) for n in re.findall(r"^GAME:FRAME: Doing Frame (\d+)$", log, re.M)]


class Gameplay(unittest.TestCase):
    def test_steer_pause_resume_and_quit_with_escape(self):
        with GameProcess(args=["-nosound", "-debug"]) as run:
            open_main_menu(run)
            # Three steps a second: each key reaches the snake seconds before
            # the wall does, on a busy machine too, and the pause below still
            # spans two steps.
            set_speed(run, 2)
            move_highlight_to(run, 0)
            run.key("Return")
            run.wait_for_log("GAME:FRAME: Doing Frame 2\n")
            run.key("Left")
            after_left = run.wait_for_log("GAME:PLANSZA: SnakeVector: LEFT")
            run.key("Down")
            run.wait_for_log("GAME:PLANSZA: SnakeVector: DOWN", after=after_left)
            run.key("p")
            shot = run.wait_for_screen(paused_shown, what="the pause screen")
            icon = [shot.pixel(x, y) for y in range(30, 50) for x in range(30, 50)]
            self.assertGreater(sum(map(blue_dominant, icon)), 40)
            self.assertEqual(sum(map(green_dominant, icon)), 0)

            # No steps are counted while the pause screen is up.
            paused_frames = frames(run.log())[-1]
            pause_began = time.monotonic()
            run.wait_for_screen(lambda s: paused_shown(s) and time.monotonic() - pause_began > 0.8,
                                what="the pause screen a while later")
            self.assertEqual(frames(run.log())[-1], paused_frames)

            run.key("p")
            run.wait_for_log("GAME:FRAME: Doing Frame %d\n" % (paused_frames + 1))
            run.key("Escape")
            run.wait_for_log("GAME:PLANSZA:MOVE SNAKE: GAME_QUIT")
            shot = run.wait_for_screen(game_over_box_shown, what="the game-over box")
            log = run.log()
            # ESC still lets the step of its tick run, and nothing is stepped after it.
            quit_at = log.find("GAME:PLANSZA:MOVE SNAKE: GAME_QUIT")
            tail = log[quit_at:]
            self.assertIn("GAME:PLANSZA: SnakeVector: DOWN", tail)
            self.assertEqual(tail.count("GAME:FRAME: Doing Frame"), 0)
            self.assertNotIn("Paused", log)
            self.assertFalse(paused_shown(shot))

            # Only SPACE closes the box.
            run.key("Escape", "Return", "Up")
            self.assertTrue(game_over_box_shown(run.screenshot()))
            points, place = leave_game_over(run)
            bonuses = log.count("GAME:PLANSZA: Snake takes bonus!")
            self.assertEqual(points, 2 * bonuses)
            self.assertEqual(place, 0)
            self.assertEqual(run.log().count("GAME:HIGHSCORE: Passed to highscores with"), 1)
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)

    def test_wall_death_and_the_log_of_a_game(self):
        with GameProcess(args=["-nosound", "-debug"]) as run:
            open_main_menu(run)
            run.key("Return")
            run.wait_for_log("GAME:PLANSZA: Snake dies!")
            run.wait_for_screen(game_over_box_shown, what="the game-over box")
            log = run.log()
            self.assertEqual(log.count("GAME:Installing Timer: TIMER_INSTALLED_OK\n"), 1)
            game = log[log.find("GAME:Installing Timer:"):]

            # From (16, 12) heading up, the twelfth step enters the top wall.
            self.assertEqual(frames(game), list(range(1, 13)))
            ticks = game.split("---\n")[1:]
            self.assertEqual(len(ticks), 12)
            bonuses = game.count("GAME:PLANSZA: Snake takes bonus!")
            for number, tick in enumerate(ticks[:-1], start=1):
                lines = tick.split("\n")
                with self.subTest(frame=number):
                    self.assertEqual(lines[0], "GAME:FRAME: Doing Frame %d" % number)
                    self.assertEqual(lines[1], "GAME:PLANSZA:MOVE SNAKE: GAME_OK")
                    self.assertEqual(lines[2], "GAME:PLANSZA: SnakeVector: UP")
                    self.assertIn(lines[3], ("GAME:PLANSZA: SnakeHead is at:  NONE",
                                             "GAME:PLANSZA: SnakeHead is at:  BONUS"))
                    self.assertIn(lines[4], ("GAME:PLANSZA: Snake goes forth!",
                                             "GAME:PLANSZA: Snake takes bonus!"))
                    self.assertEqual(lines[5], "GAME:PLANSZA: Map screenshot")
                    rows = lines[6:6 + MAP_ROWS]
                    self.assertTrue(all(len(row) == MAP_COLUMNS for row in rows))
                    self.assertEqual(rows[0], "#" * 32)
                    self.assertEqual(rows[-1], "#" * 32)
                    self.assertTrue(all(row[0] == row[-1] == "#" for row in rows))
                    self.assertEqual(find_cell(rows, "+"), (16, 12 - number))
                    self.assertEqual("".join(rows).count("+"), 1)
                    self.assertEqual("".join(rows).count("%"), 1)
                    # The map is written before the body ages: the ten cells of a
                    # full-grown snake show behind the head (a bottle only lengthens it).
                    body = "".join(rows).count("|")
                    if bonuses:
                        self.assertLessEqual(body, number)
                    else:
                        self.assertEqual(body, min(number, 10))
                    self.assertEqual(lines[6 + MAP_ROWS], "GAME:PLANSZA:CHECK: GAME_OK")
            self.assertEqual(ticks[-1].split("\n")[:6], [
                "GAME:FRAME: Doing Frame 12",
                "GAME:PLANSZA:MOVE SNAKE: GAME_OK",
                "GAME:PLANSZA: SnakeVector: UP",
                "GAME:PLANSZA: SnakeHead is at:  WALL",
                "GAME:PLANSZA: Snake dies!",
                "GAME:PLANSZA:CHECK: GAME_QUIT",
            ])
            self.assertEqual(len(board_maps(game)), 11)

            points, place = leave_game_over(run)
            self.assertEqual((points, place), (10 * bonuses, 0))
            self.assertIn("GAME:HIGHSCORE: Player passed to highscores!\n"
                          "HIGHSCORE:DRAW: Loading File: HS_FILE_NOT_FOUND\n", run.log())
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()

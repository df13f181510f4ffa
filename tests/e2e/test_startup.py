"""Start-up and exit of the real program: options, log, message box, exit codes."""

import os
import unittest

from harness.game_process import GameProcess

RULE = "-" * 36


def sections(log):
    """The log's lines without the empty tail."""
    return [line for line in log.split("\n")]


def free_display():
    """A display name that no X server answers to."""
    number = 4321
    while os.path.exists("/tmp/.X11-unix/X%d" % number):
        number += 1
    return ":%d" % number


def no_display_cases():
    """(what, DISPLAY value or None for unset, what standard error must say)."""
    absent = free_display()
    return [("unset", None, "bramwick: no X display: DISPLAY is not set"),
            ("empty", "", "bramwick: no X display: DISPLAY is empty"),
            ("naming no server", absent, 'bramwick: cannot open the X display "%s"' % absent)]


def without_display(run, display):
    if display is None:
        run.env.pop("DISPLAY", None)
    else:
        run.env["DISPLAY"] = display


class StartupFailure(unittest.TestCase):
    def test_without_an_x_display_one_line_on_standard_error_and_exit_1(self):
        for what, display, message in no_display_cases():
            with self.subTest(DISPLAY=what), GameProcess(args=["-debug"]) as run:
                without_display(run, display)
                run.start()
                self.assertEqual(run.wait_exit(), 1)
                self.assertEqual(run.process.stderr.read().decode(), message + "\n")
                self.assertEqual(run.message_box_text(), "")
                self.assertFalse(os.path.exists(os.path.join(run.data, "Debug.txt")))

    def test_missing_data_file_shows_the_message_box_and_exits_with_1(self):
        with GameProcess(args=["-debug", "-nosound"], data_file=None) as run:
            run.start()
            self.assertEqual(run.wait_exit(), 1)
            self.assertEqual(run.message_box_text().strip(), "Failed to initialize Bramwick")
            lines = sections(run.log())
            self.assertEqual(lines[0], RULE)
            self.assertTrue(lines[1].startswith("Session started: "))
            self.assertEqual(lines[2], RULE)
            self.assertEqual(lines[3:7], [
                "Bramwick Debug File",
                "GRAPHICS:Graphics mode initialization OK!",
                "DATAFILE:ERROR: Could not find Data\\Bram.dat file!",
                "GAME:Failed to initialize Bramwick!!!",
            ])
            self.assertEqual(lines[7], RULE)
            self.assertTrue(lines[8].startswith("Session finished: "))
            self.assertEqual(lines[9:], [RULE, ""])

    def test_without_debug_no_log_is_written(self):
        for args in ([], ["-DEBUG"], ["-debugx", "debug"]):
            with self.subTest(args=args), GameProcess(args=args + ["-nosound"], data_file=None) as run:
                run.start()
                self.assertEqual(run.wait_exit(), 1)
                self.assertFalse(os.path.exists(os.path.join(run.data, "Debug.txt")))
                self.assertEqual(run.message_box_text().strip(), "Failed to initialize Bramwick")

    def test_debug_twice_writes_one_start_banner(self):
        with GameProcess(args=["-debug", "-nosound", "-debug"], data_file=None) as run:
            run.start()
            self.assertEqual(run.wait_exit(), 1)
            self.assertEqual(run.log().count("Session started: "), 1)


class StartupSuccess(unittest.TestCase):
    def test_debug_run_logs_start_up_and_finish_banner(self):
        with GameProcess(args=["-nosound", "-debug"]) as run:
            run.start()
            end = run.wait_for_log("DATAFILE:All objects loaded OK!\n")
            run.wait_for_screen(lambda s: s.count((255, 0, 0), (240, 194, 566, 332)) > 50,
                                what="the main menu")
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)
            log = run.log()
            lines = sections(log)
            self.assertEqual(lines[3], "Bramwick Debug File")
            self.assertEqual(lines[4], "GRAPHICS:Graphics mode initialization OK!")
            self.assertEqual(lines[5], "DATAFILE:Datafile loaded ok!")
            self.assertEqual(lines[6], "DATAFILE:All objects loaded OK!")
            self.assertNotIn("GAME: Quit!", log)
            self.assertNotIn("INIT:SOUND:", log)
            self.assertTrue(lines[-3].startswith("Session finished: "))
            self.assertEqual(lines[-2:], [RULE, ""])
            self.assertGreater(len(log), end)

    def test_two_runs_append_to_the_same_log(self):
        with GameProcess(args=["-debug", "-nosound"], data_file=None) as first:
            first.start()
            first.wait_exit()
            with GameProcess(args=["-debug", "-nosound"], data_file=None, keep_folder=first.folder) as second:
                second.start()
                second.wait_exit()
                log = second.log()
        self.assertEqual(log.count("Session started: "), 2)
        self.assertEqual(log.count("Session finished: "), 2)
        self.assertLess(log.find("Session finished: "), log.rfind("Session started: "))


if __name__ == "__main__":
    unittest.main()

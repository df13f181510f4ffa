"""Data files that the library loads without harm are not turned away: every
object packed on its own (dat -c1), an extra object of a type the game never
reads (a sample added with dat), and a "Logo" that is no picture, which the
game takes for a missing logo."""

import os
import subprocess
import unittest

from harness.build import PASSWORD
from harness.game_process import GameProcess
from test_datafile import ALL_LOADED, LOADED, NOT_A_FILE_OF_ITS_KIND, VariantTest, loading_lines, main_menu_shown


class AcceptedDataFiles(VariantTest):
    def starts_to_the_main_menu(self, data_file):
        with GameProcess(args=["-debug", "-nosound"], data_file=data_file) as run:
            run.start()
            run.wait_for_screen(main_menu_shown, what="the main menu")
            self.assertEqual(loading_lines(run.log()), [LOADED, ALL_LOADED])
            run.key("Escape")
            self.assertEqual(run.wait_exit(), 0)
            self.assertEqual(run.message_box_text(), "")

    def test_an_extra_sample_is_the_library_s_to_keep(self):
        data = self.variant()
        tone = os.path.join(self.folder, "tone.wav")
        subprocess.run(["sox", "-n", "-r", "8000", "-b", "16", "-c", "2", tone, "synth", "0.1", "sine", "440"],
                       check=True)
        subprocess.run(["dat", "-007", PASSWORD, "-n0", "-c0", data, "-a", "-t", "SAMP", tone], check=True,
                       stdout=subprocess.DEVNULL)
        listing = subprocess.run(["dat", "-007", PASSWORD, "-l", data], check=True, capture_output=True,
                                 text=True).stdout
        self.assertIn("SAMP - TONE_WAV", listing)
        self.starts_to_the_main_menu(data)

    def test_every_object_packed_on_its_own_is_judged_unpacked(self):
        data = self.variant()
        subprocess.run(["dat", "-007", PASSWORD, "-n0", "-c1", data], check=True, stdout=subprocess.DEVNULL)
        self.assertLess(os.path.getsize(data), 0.9 * os.path.getsize(self.variant()))
        self.starts_to_the_main_menu(data)

    def test_a_logo_that_is_no_picture_is_a_missing_logo(self):
        self.starts_to_the_main_menu(self.variant("--replace-picture", "Logo", NOT_A_FILE_OF_ITS_KIND))


if __name__ == "__main__":
    unittest.main()

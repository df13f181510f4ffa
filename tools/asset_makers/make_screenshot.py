"""Takes the screenshot that the AppStream metadata shows: a game at speed 3
just after the snake has eaten its second bottle, on a private X server.

Usage: tools/with-display python3 -m tools.asset_makers.make_screenshot BUILD_DIR [OUT_PNG]
(default assets/screenshot.png). Needs the tools the
end-to-end tests use (Xvfb, xdotool, ImageMagick). The output is committed;
the picture changes with the random bottle places, so run it by hand only
when the game's look changes.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    build = os.path.abspath(sys.argv[1])
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "..", "assets", "screenshot.png")
    os.environ["BRAMWICK_EXE"] = os.path.join(build, "bramwick")
    os.environ["BRAMWICK_DATA_FILE"] = os.path.join(build, "Data", "bram.dat")
    # The harness reads the two settings above when it is imported.
    from tests.e2e.harness.autopilot import steer_to_bottle
    from tests.e2e.harness.game_process import GameProcess
    from tests.e2e.harness.screens import move_highlight_to, open_main_menu, set_speed

    with GameProcess(args=["-debug", "-nosound"], data_file=os.environ["BRAMWICK_DATA_FILE"]) as run:
        open_main_menu(run)
        set_speed(run, 3)
        move_highlight_to(run, 0)
        run.key("Return")
        run.wait_for_log("GAME:Installing Timer:")
        for bottle in range(2):
            since = len(run.log())
            steer_to_bottle(run, timeout=90, after=since)
        run.screenshot().save_png("PNG24:" + out)
    print("wrote", out)


if __name__ == "__main__":
    main()

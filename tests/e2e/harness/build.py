"""Where the game, its data file and its sources are: ctest's variables, else the build in build/."""

import os


# The top of the source tree: this file is tests/e2e/harness/build.py.


SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


# The build a person runs the harness against by hand (README: cmake -S . -B build).


BUILD = os.path.join(SOURCE, "build")


def _build_setting(name):
    """A setting of the build in build/ as its CMakeCache.txt records it, or ""."""
    try:
        with open(os.path.join(BUILD, "CMakeCache.txt")) as cache:
            for line in cache:
                if line.startswith(name + ":"):
                    return line.rstrip("\n").split("=", 1)[1]
    except FileNotFoundError:
        pass
    return ""


# ctest sets each of these (tests/e2e/CMakeLists.txt); run by hand, they come from build/.


GAME = os.environ.get("BRAMWICK_EXE") or os.path.join(BUILD, "bramwick")
DATA_FILE = os.environ.get("BRAMWICK_DATA_FILE") or os.path.join(BUILD, "Data", "bram.dat")


PASSWORD = os.environ.get("BRAMWICK_PASSWORD") or _build_setting("BRAMWICK_DATA_PASSWORD")
ICON = os.environ.get("BRAMWICK_ICON") or os.path.join(BUILD, "assets", "desktop", "icons", "32x32", "bramwick.png")


MAKE_DATAFILE = (os.environ.get("BRAMWICK_MAKE_DATAFILE")
                 or os.path.join(SOURCE, "tools", "asset_makers", "make_datafile.sh"))


ASSETS = os.environ.get("BRAMWICK_ASSETS") or os.path.join(SOURCE, "assets")


class GameNotBuilt(RuntimeError):
    pass


def require_game(program=GAME):
    """`program` when it is a file that can run; else fails saying how to name one."""
    if os.path.isfile(program) and os.access(program, os.X_OK):
        return program
    raise GameNotBuilt("no game to run at %s: build it there (cmake -S . -B build && cmake --build build), "
                       "or set BRAMWICK_EXE to the game's path and BRAMWICK_DATA_FILE to its Data/bram.dat "
                       "(ctest sets both)" % program)

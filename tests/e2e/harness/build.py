"""Where the game, its data file and its sources are: ctest's variables, else the build in build/."""

import os

# The top of the source tree: this file is tests/e2e/harness/build.py.
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
# The build a person runs the harness against by hand (README: cmake -S . -B build).
DEFAULT_BUILD = os.path.join(SOURCE, "build")

# ctest sets each of these (tests/e2e/CMakeLists.txt); run by hand, they come from build/.
GAME = os.environ.get("BRAMWICK_EXE") or os.path.join(DEFAULT_BUILD, "bramwick")
DATA_FILE = os.environ.get("BRAMWICK_DATA_FILE") or os.path.join(DEFAULT_BUILD, "Data", "bram.dat")
ICON = (os.environ.get("BRAMWICK_ICON")
        or os.path.join(DEFAULT_BUILD, "assets", "desktop", "icons", "32x32", "bramwick.png"))
MAKE_DATAFILE = (os.environ.get("BRAMWICK_MAKE_DATAFILE")
                 or os.path.join(SOURCE, "tools", "asset_makers", "make_datafile.sh"))
ASSETS = os.environ.get("BRAMWICK_ASSETS") or os.path.join(SOURCE, "assets")


def build_folder():
    """The CMake build folder that made the game: the program's folder or the one above it."""
    folder = os.path.dirname(os.path.abspath(GAME)) if GAME else ""
    for candidate in (folder, os.path.dirname(folder)):
        if candidate and os.path.isfile(os.path.join(candidate, "CMakeCache.txt")):
            return candidate
    return None


def cache_value(name):
    """A setting as the CMake cache of the game's build folder records it."""
    with open(os.path.join(build_folder(), "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith(name + ":"):
                return line.rstrip("\n").split("=", 1)[1]
    raise AssertionError("%s is not in the CMake cache" % name)


PASSWORD = os.environ.get("BRAMWICK_PASSWORD") or (cache_value("BRAMWICK_DATA_PASSWORD") if build_folder() else "")


class GameNotBuilt(RuntimeError):
    pass


def require_game(program=GAME):
    """`program` when it is a file that can run; else fails saying how to name one."""
    if os.path.isfile(program) and os.access(program, os.X_OK):
        return program
    raise GameNotBuilt("no game to run at %s: build it in build/ (cmake -S . -B build && cmake --build build), "
                       "or set BRAMWICK_EXE to the game's path and BRAMWICK_DATA_FILE to its Data/bram.dat "
                       "(ctest sets both)" % program)

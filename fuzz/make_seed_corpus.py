"""Writes the seed corpora of the high-score, text-layer and data-file fuzz
targets from the game's own fixtures.

Usage: python3 -m fuzz.make_seed_corpus [PASSWORD]   (default: the build's default password)

fuzz/corpus/highscore_file/ gets table files as the game writes them (the
records XOR-combined with the password) in the lengths that lead to each
result; fuzz/corpus/ttf_font/ gets assets/Vera.ttf and the bitmap font of the
tests, each behind the target's four-byte header and a short text;
fuzz/corpus/datafile/ gets object streams in the game's layout with tiny
contents: a whole one, the pictures in each TGA form the library reads, and
every hostile variant the start-up check must refuse; fuzz/corpus/replay/
gets replay files of a few short games. Files already there
(regression inputs the fuzzer found) stay.
"""

import copy
import os
import struct
import sys
import zlib

from tests.e2e.harness.datafile_objects import HOSTILE_VARIANTS, object_stream, small_datafile_objects, tga

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")
DEFAULT_PASSWORD = "qm4tz8b"


def record(name, score):
    """`name` is text (stored as Latin-1, as older saves hold it) or bytes."""
    raw = name if isinstance(name, bytes) else name.encode("latin-1")
    return raw[:16].ljust(16, b"\0") + struct.pack("<i", score)


def xor(data, password):
    key = password.encode("ascii")
    return bytes(b ^ key[i % len(key)] for i, b in enumerate(data))


def table_seeds(password):
    falling = b"".join(record("Player %d" % i, 1000 - 37 * i) for i in range(10))
    blank = b"".join(record(" " * 14, 0) for _ in range(10))
    no_nul = b"".join(record("X" * 16, -i) for i in range(10))
    # UTF-8 as typed, Latin-1 of older saves, and the six-byte form that the
    # library's formatter never finished.
    foreign = [record("José Müller".encode("utf-8"), 900), record("José Müller", 800),
               record(b"\xfd\xbf\xbf\xbf\xbf\xbf", 700), record("€ ß".encode("utf-8") + b"\xf0\x9f\x98\x80", 600)]
    foreign_names = b"".join(foreign) + falling[len(foreign) * 20:]
    return {
        "whole_table": xor(falling, password),
        "blank_table": xor(blank, password),
        "names_without_nul": xor(no_nul, password),
        "names_outside_ascii": xor(foreign_names, password),
        "two_records": xor(falling[:40], password),
        "short_last_record": xor(falling[:185], password),
        "longer_file": xor(falling + falling[:60], password),
        "empty": b"",
    }


def font_seeds():
    def header(height, width, form, text):
        data = text.encode("utf-8")
        return bytes([height - 1, width, form, len(data)]) + data

    with open(os.path.join(ROOT, "assets", "Vera.ttf"), "rb") as f:
        vera = f.read()
    with open(os.path.join(ROOT, "tests", "fixtures", "fonts", "fixed-5x7.pcf"), "rb") as f:
        pcf = f.read()
    return {
        "vera_menu_20": header(20, 0, 0b0011, "New Game") + vera,
        "vera_title_40_centre": header(40, 0, 0b0111, "Highscores \u00e9\u20ac") + vera,
        "vera_1bit_fill_right": header(30, 12, 0b1000, "Press Space") + vera,
        "pcf_bitmap_font": header(7, 5, 0b0010, "Bramwick 0123") + pcf,
    }


def datafile_seeds():
    def variant(change):
        objects = copy.deepcopy(small_datafile_objects())
        change(objects)
        return object_stream(objects)

    def picture(position, data):
        def change(objects):
            objects[position].data = data
        return change

    grey = bytes(range(6))
    palette = bytes(3 * 4)
    seeds = {
        "small_whole": variant(lambda objects: None),
        "picture_colour_mapped": variant(picture(0, tga(3, 2, bytes([0, 1, 2, 3, 2, 1]), image_type=1, bits=8,
                                                        map_type=1, map_length=4, map_bits=24, palette=palette))),
        "picture_grey_with_id": variant(picture(1, tga(3, 2, grey, image_type=3, bits=8, id_bytes=b"id"))),
        "picture_16_bit": variant(picture(2, tga(2, 2, bytes(8), bits=16))),
        "picture_32_bit_run_length": variant(picture(3, tga(4, 2, b"\x83" + bytes(4) + b"\x01" + bytes(8) + b"\x81"
                                                             + bytes(4), image_type=10, bits=32))),
        "wall_at_24_bits": variant(lambda objects: setattr(objects[4], "data", struct.pack(">HHH", 24, 2, 1)
                                                           + bytes(6))),
    }
    for what, change, *_ in HOSTILE_VARIANTS:
        seeds["refused_" + "_".join(what.split())] = variant(change)
    return seeds


def replay(speed=10, obstacles=0, frame=0, score=0, end=0, name=b"", keys=b"", draws=(), pauses=()):
    body = b"BRAMRPL\x1a" + struct.pack("<HHiiiii", 1, 0, speed, obstacles, frame, score, end)
    body += name.ljust(16, b"\0")[:15] + b"\0"
    body += struct.pack("<I", len(keys)) + keys
    body += struct.pack("<I", len(draws)) + b"".join(struct.pack("<I", d) for d in draws)
    body += struct.pack("<I", len(pauses)) + b"".join(struct.pack("<Iii", *p) for p in pauses)
    return body + struct.pack("<I", zlib.crc32(body))


def replay_seeds():
    # The snake starts at (16, 12) heading up; bottles are drawn as a column
    # and a row. Twelve steps up reach the wall; the bottle at (16, 5) is
    # eaten on the seventh and the next one drawn at (3, 3).
    straight_up = replay(score=10, keys=bytes(12), draws=[16, 5] + [0] * 7 + [3, 3] + [0] * 4)
    return {
        "empty_game": replay(end=1),
        "straight_up": straight_up,
        "turns_and_pauses": replay(speed=20, obstacles=1, frame=4, score=40, name=b"Ann", keys=bytes([0, 82, 0, 25, 84, 0, 59]),
                                   draws=list(range(40)), pauses=[(1, 1, 0), (3, 2, 45)]),
        "newer_version": straight_up[:8] + b"\x02" + straight_up[9:],
    }


def write_all(folder, seeds):
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main():
    password = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_PASSWORD
    write_all(os.path.join(CORPUS, "highscore_file"), table_seeds(password))
    write_all(os.path.join(CORPUS, "ttf_font"), font_seeds())
    write_all(os.path.join(CORPUS, "datafile"), datafile_seeds())
    write_all(os.path.join(CORPUS, "replay"), replay_seeds())


if __name__ == "__main__":
    main()

"""The files the game reads and writes: variants of its data file, the high-score table's bytes."""

import struct
import subprocess

from .build import ASSETS, MAKE_DATAFILE, PASSWORD


def build_datafile(out_path, *options):
    """Builds a variant of the game's data file with tools/asset_makers/make_datafile.sh."""
    subprocess.run([MAKE_DATAFILE, PASSWORD, out_path, ASSETS] + list(options),
                   check=True, stdout=subprocess.DEVNULL)
    return out_path


def decode_highscores(path, password=PASSWORD):
    """The entries of Data/BramHS.dat as (name, score), undoing the password's XOR."""
    with open(path, "rb") as f:
        raw = f.read()
    key = password.encode("ascii")
    plain = bytes(b ^ key[i % len(key)] for i, b in enumerate(raw))
    entries = []
    for offset in range(0, len(plain) - 19, 20):
        name = plain[offset:offset + 16].split(b"\0", 1)[0].decode("latin-1")
        entries.append((name, struct.unpack("<i", plain[offset + 16:offset + 20])[0]))
    return entries


def table_file_bytes(entries):
    """The ten (name, score) entries as Data/BramHS.dat holds them; a name
    given as text is stored as Latin-1 (as older saves hold it), one given as
    bytes as it is."""
    plain = b"".join((name if isinstance(name, bytes) else name.encode("latin-1"))[:15].ljust(16, b"\0")
                     + struct.pack("<i", score) for name, score in entries)
    key = PASSWORD.encode("ascii")
    return bytes(b ^ key[i % len(key)] for i, b in enumerate(plain))


def insert_entry(entries, place, name, score):
    """The table after the game put (name, score) at index `place`."""
    return (entries[:place] + [(name, score)] + entries[place:])[:10]


# A silent MPEG-1 Layer III frame at 48 kHz, stereo, 32 kbit/s: 96 bytes that
# decode to 1152 sample frames (24 ms), 4,608 bytes of sample.
SILENT_FRAME_48K = bytes([0xFF, 0xFB, 0x14, 0x00]) + bytes(92)


def write_silent_tune(path, minutes):
    """An MP3 file of silent frames lasting `minutes`."""
    with open(path, "wb") as out:
        out.write(SILENT_FRAME_48K * int(minutes * 60 / 0.024))
    return path

"""Reads and writes Allegro 4 data files object by object, for tests and fuzz seeds that need
files the `dat` tool will not make: objects whose headers lie, nested lists cut short, and so on.

A data file is the packfile's magic for an unpacked file (which the library writes scrambled by
the password, so it is taken from a file the library wrote) followed by the object stream, every
byte XOR-combined with the password's characters in turn (byte i of the file with character
i mod 7). The stream is "ALL.", the object count and the objects, each one its properties
("prop", type, size, bytes), its type, its stored and unpacked sizes and its data, all numbers
32-bit big-endian.
"""

import struct

DAT_MAGIC = b"ALL."


class DataObject:
    def __init__(self, type_id, data, name=None, stored=None, unpacked=None):
        self.type_id = type_id      # four bytes, e.g. b"DATA", b"BMP "
        self.data = data
        self.name = name
        self.stored = stored        # None: the data's length
        self.unpacked = unpacked    # None: the same as stored

    def stream(self):
        out = b""
        if self.name is not None:
            name = self.name.encode("latin-1")
            out += b"prop" + b"NAME" + struct.pack(">I", len(name)) + name
        stored = len(self.data) if self.stored is None else self.stored
        unpacked = stored if self.unpacked is None else self.unpacked
        return out + self.type_id + struct.pack(">ii", stored, unpacked) + self.data


def object_stream(objects, count=None):
    """The plain stream "ALL.", count, objects: the body of a data file or of a nested one."""
    count = len(objects) if count is None else count
    return DAT_MAGIC + struct.pack(">I", count) + b"".join(o.stream() for o in objects)


def xor_with_password(data, password, start=4):
    """`data` standing at offset `start` of the file, XOR-combined with the password (both ways)."""
    key = password.encode("ascii")
    offset = start % len(key)
    stream = (key[offset:] + key[:offset]) * (len(data) // len(key) + 1)
    mixed = int.from_bytes(data, "little") ^ int.from_bytes(stream[:len(data)], "little")
    return mixed.to_bytes(len(data), "little")


def datafile_bytes(magic, stream, password):
    """A data file holding the plain object stream, behind the magic of read_datafile."""
    return magic + xor_with_password(stream, password)


def read_datafile(path, password):
    """The magic and the objects of an unpacked data file (as tools/asset_makers/make_datafile.sh writes it)."""
    with open(path, "rb") as f:
        raw = f.read()
    stream = xor_with_password(raw[4:], password)
    if stream[:4] != DAT_MAGIC:
        raise ValueError("%s: wrong password or no data file" % path)
    (count,) = struct.unpack(">I", stream[4:8])
    at, objects = 8, []
    for _ in range(count):
        name = None
        while stream[at:at + 4] == b"prop":
            prop_type = stream[at + 4:at + 8]
            (size,) = struct.unpack(">I", stream[at + 8:at + 12])
            if prop_type == b"NAME":
                name = stream[at + 12:at + 12 + size].decode("latin-1")
            at += 12 + size
        type_id = stream[at:at + 4]
        stored, _ = struct.unpack(">ii", stream[at + 4:at + 12])
        objects.append(DataObject(type_id, stream[at + 12:at + 12 + stored], name))
        at += 12 + stored
    return raw[:4], objects


def find(objects, name):
    return next(o for o in objects if o.name and o.name.lower() == name.lower())


def bitmap(depth, width, height, pixels):
    """The data of a bitmap object: depth, width and height as 16-bit big-endian words, then pixels."""
    return struct.pack(">HHH", depth & 0xFFFF, width, height) + pixels


def tga(width, height, pixels, image_type=2, bits=24, map_type=0, map_first=0, map_length=0, map_bits=0,
        id_bytes=b"", palette=b""):
    """A TGA file: the 18-byte header, the id, the colour map and the pixels."""
    header = struct.pack("<BBBHHBHHHHBB", len(id_bytes), map_type, image_type, map_first, map_length,
                         map_bits, 0, 0, width, height, bits, 0)
    return header + id_bytes + palette + pixels


# -- what the game reads, and variants of it that lie ------------------------

PICTURE_NAMES = (["BramRight00%d" % n for n in range(1, 6)] + ["BramLeft00%d" % n for n in range(1, 6)]
                 + ["BramUp00%d" % n for n in range(1, 6)] + ["BramDown00%d" % n for n in range(1, 6)]
                 + ["Butelka", "Drzefo", "Lavka", "Logo"])


def small_datafile_objects():
    """The game's layout with tiny contents: BramRight001-004 at 0-3, a 2x2 wall bitmap at 4, a
    few bytes as the tune and the font at 5 and 6, then the other pictures (Lavka 25, Logo 26)."""
    picture = tga(2, 2, bytes(range(12)))
    objects = [DataObject(b"DATA", picture, name) for name in PICTURE_NAMES[:4]]
    objects.append(DataObject(b"BMP ", bitmap(16, 2, 2, bytes(8)), "Wall"))
    objects.append(DataObject(b"DATA", b"\xff\xfb\x90\x00" + bytes(28), "Theme"))
    objects.append(DataObject(b"DATA", b"\0\1\0\0" + bytes(12), "Font"))
    objects += [DataObject(b"DATA", picture, name) for name in PICTURE_NAMES[4:]]
    return objects


def set_data(position, data, type_id=None):
    def change(objects):
        objects[position].data = data
        if type_id:
            objects[position].type_id = type_id
    return change


def set_unpacked(position, unpacked):
    def change(objects):
        objects[position].unpacked = unpacked
    return change


def append(obj):
    return lambda objects: objects.append(obj)


WALL_PIXELS = bytes(20 * 20 * 2)
# Objects whose chunks are whole but whose contents lie, for a file in the game's layout (as the
# build's or small_datafile_objects()): each crashed the library's loader or its TGA reader, or
# made it take gigabytes. (what, change, position, name, type, why the game refuses it)
HOSTILE_VARIANTS = [
    ("a wall bitmap of 65535 x 32769", set_data(4, bitmap(16, 65535, 32769, WALL_PIXELS)),
     4, "Wall", "BMP ", "a bitmap larger than the game accepts"),
    ("a wall bitmap of 32767 x 32767", set_data(4, bitmap(16, 32767, 32767, WALL_PIXELS)),
     4, "Wall", "BMP ", "a bitmap larger than the game accepts"),
    ("a wall bitmap at depth 99", set_data(4, bitmap(99, 20, 20, WALL_PIXELS)),
     4, "Wall", "BMP ", "a bitmap of a depth the library lacks"),
    ("an empty bitmap object", set_data(4, b""), 4, "Wall", "BMP ", "a bitmap without a header"),
    ("a bitmap of 0 x 0", set_data(4, bitmap(16, 0, 0, b"")), 4, "Wall", "BMP ", "a bitmap without pixels"),
    ("a wall whose pixels are cut short", set_data(4, bitmap(16, 20, 21, WALL_PIXELS)),
     4, "Wall", "BMP ", "a bitmap whose size disagrees with its data"),
    ("a nested data file whose list is shorter than its count",
     append(DataObject(b"FILE", object_stream([DataObject(b"DATA", b"x", "Inner")], count=5), "Nest")),
     27, "Nest", "FILE", "a nested data file"),
    ("a font object", set_data(3, b"\0\0\0\1" + bytes(20), b"FONT"),
     3, "BramRight004", "FONT", "of a type the game never reads"),
    ("an unpacked size larger than the stored one", set_unpacked(6, 1 << 20),
     6, "Font", "DATA", "its stored and unpacked sizes differ"),
    ("a packed object", set_unpacked(7, -5000), 7, "BramRight005", "DATA",
     "its packed data is not as long as it says"),
    ("the tune entry as a bitmap", set_data(5, bitmap(16, 20, 20, WALL_PIXELS), b"BMP "),
     5, "Theme", "BMP ", "not plain data"),
    ("the font entry as a bitmap", set_data(6, bitmap(16, 20, 20, WALL_PIXELS), b"BMP "),
     6, "Font", "BMP ", "not plain data"),
    ("a picture stored as a bitmap", set_data(0, bitmap(16, 20, 20, WALL_PIXELS), b"BMP "),
     0, "BramRight001", "BMP ", "a picture that is not plain data"),
    ("a TGA colour map of 65535 entries from 65535",
     set_data(0, tga(20, 20, bytes(400), image_type=1, bits=8, map_type=1, map_first=65535, map_length=65535,
                     map_bits=24, palette=bytes(3 * 256))),
     0, "BramRight001", "DATA", "a TGA colour map beyond 256 entries"),
    ("a TGA picture of 65535 x 65535", set_data(8, tga(65535, 65535, bytes(3 * 400))),
     8, "BramLeft001", "DATA", "a TGA picture larger than the game accepts"),
    ("a TGA picture whose pixels are cut short", set_data(25, tga(1, 1, b"\0\0")),
     25, "Lavka", "DATA", "TGA pixels beyond the bytes present"),
    ("a TGA run past the end of its line", set_data(26, tga(1, 2, b"\x81\0\0\0", image_type=10)),
     26, "Logo", "DATA", "TGA runs beyond a line or the bytes present"),
]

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
    return bytes(b ^ key[(start + i) % len(key)] for i, b in enumerate(data))


def datafile_bytes(magic, stream, password):
    """A data file holding the plain object stream, behind the magic of read_datafile."""
    return magic + xor_with_password(stream, password)


def read_datafile(path, password):
    """The magic and the objects of an unpacked data file (as tools/make_datafile.sh writes it)."""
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

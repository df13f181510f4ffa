// A look through the data file before the library loads it. The library's
// loader trusts the file: it crashes on one cut short, on a bitmap whose
// header lies about its size, on a nested data file or font whose inner
// counts lie; its TGA reader crashes on a hostile picture header. So the game
// reads the structure and every object it uses itself first.
#pragma once

#include <string>

enum class DatafileVerdict {
  kUsable,      // the library may load it
  kUnreadable,  // missing, not a regular file, another password, or its object list cut short
  kRefused,     // whole, but an object is one the game cannot use safely
};

// The largest data file the game reads, and the most its objects may hold
// together (a packed file holds more than its size): far above the game's own
// file of under 1 MiB, low enough that loading it can never take memory
// without end.
constexpr long kMaxDatafileBytes = 64L * 1024 * 1024;

// Reads the data file at `path` with the packfile password in force, without
// blocking (a FIFO, a device or a folder is unreadable at once). A file larger
// than kMaxDatafileBytes is refused before anything is read. Besides the
// object list being whole, it requires: nothing after the last object (the
// library's lookup by name reads on to the end), names of at most 255 bytes,
// an object packed on its own judged by what it unpacks to (bounded as any
// other, its packed bytes exactly as many as it says), no nested data file
// and no object of a type
// the library reads with a loader the game does not look through (fonts,
// MIDI, patches, FLI, sprites, palettes); at most kMaxDatafileBytes of data
// in all; entries 5 and 6 plain data; every bitmap of a depth the library
// knows, 1 to kMaxPicturePixels pixels, its data exactly as long as width,
// height and depth make it; every sample of 8 or 16 bits, its data exactly
// as long as its header says; every object named as one of the game's
// pictures plain data holding a TGA picture that tga_problem accepts, except
// that an object named as the logo that is no picture at all (or not plain
// data) is taken for a missing logo. Objects of any other type are kept by
// the library as plain bytes and pass. Each object's header is looked at
// before its data is read, and no more of a picture is read than its header
// allows. On kRefused, `problem` says what is wrong, naming the object by its
// position and name. On kUsable, `held_bytes` (when given) receives the bytes
// of data the objects hold together, and `logo_readable` (when given) whether
// the logo may be read as a picture (false without one).
DatafileVerdict check_datafile(const char* path, std::string* problem, long* held_bytes = nullptr,
                               bool* logo_readable = nullptr);

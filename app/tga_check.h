// A look at a TGA file's bytes before the library's TGA reader sees them: that
// reader trusts the header (a colour map of 65535 entries overruns its
// palette on the stack, a run past a line's end its line buffer).
#pragma once

#include <cstddef>

// The largest picture, in pixels, that the game accepts from its data file.
constexpr long kMaxPicturePixels = 2048L * 2048L;
// A TGA file opens with a header of this many bytes.
constexpr size_t kTgaHeaderBytes = 18;

// nullptr when the header (kTgaHeaderBytes at `header`) describes a picture
// the library can read: its type, depth, colour map and size as tga_problem
// requires them. Otherwise a short text saying what is wrong.
const char* tga_header_problem(const unsigned char* header);
// The most bytes that a picture with this accepted header can take up: the
// header, its id, its colour map and every pixel, run-length encoded at its
// worst. The library never reads further, so neither does a look at it.
size_t tga_largest_size(const unsigned char* header);

// True when `bytes` are no TGA picture at all: fewer than a header's bytes,
// or a header of a type the library never reads as a picture. False for a
// picture, and for a header of a picture type that lies (tga_problem says
// what is wrong with it).
bool tga_is_no_picture(const unsigned char* bytes, size_t size);

// nullptr when the library can read `bytes` as a TGA picture without running
// past them or its own buffers: a type it reads (colour-mapped, true-colour or
// grey, plain or run-length encoded) at a depth that type allows, a colour map
// of at most 256 entries, a size of 1 to kMaxPicturePixels pixels, and the id,
// colour map and every pixel within the bytes present, runs never crossing the
// end of a line. Otherwise a short text saying what is wrong.
const char* tga_problem(const unsigned char* bytes, size_t size);

// What the game reads from Data/bram.dat: three entries by position and the
// named pictures through the library's "file.dat#Name" path form.
#pragma once

constexpr int kWallEntry = 4;  // a bitmap object
constexpr int kTuneEntry = 5;  // the bytes of an MP3 file
constexpr int kFontEntry = 6;  // the bytes of a TrueType font

// The snake pictures are read frame by frame, each frame in all four headings:
// prefix followed by the frame number 1 to kSnakeFrames.
constexpr const char* kSnakePrefixes[] = {"BramRight00", "BramLeft00", "BramUp00", "BramDown00"};
// The other pictures; the logo is the only optional one.
constexpr const char* kOtherPictures[] = {"Butelka", "Drzefo", "Lavka", "Logo"};
constexpr const char* kLogoPicture = "Logo";

// True when the game reads an object of this name as a picture (a TGA file
// stored as plain data). Names are compared as the library's lookup by name
// compares them: in its text format, without regard to case.
bool is_picture_name(const char* name);

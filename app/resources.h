// Loading everything the game draws and plays from Data/bram.dat.
#pragma once

// Reads the data file with the data-file password and fills the board's
// sprites, the credits logo, the two fonts and the theme tune (stored in the
// sound bank and started). 0 when everything needed was loaded; 1 when the
// data file, a board picture or the font is missing (the log says which).
int load_resources();

// Releases what load_resources made: sprites, logo, both fonts, the tune's
// clip and the data file (the sound bank keeps its sample). The game never
// calls it, since everything lives for the run; it lets one process load
// several data files, as the tests do, without losing the earlier objects.
void release_resources();

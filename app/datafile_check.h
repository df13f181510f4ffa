// A look through a data file's structure before the library loads it: the
// library's loader trusts the file and crashes on one that was cut short.
#pragma once

// True when the data file at `path` (read with the packfile password in force)
// holds its whole object list: every property and every object's data are
// there in full and no object has the end-of-list type. False when it cannot
// be opened or any part is missing.
bool datafile_is_whole(const char* path);

// The library's packfile layer (its password, its compression) over a
// descriptor the game opened itself, so that a file can be locked and
// checked before the layer reads or writes it.
#pragma once

struct PACKFILE;

// A packfile of mode "r" or "w" over `fd`, which closing the packfile
// closes; null when none can be made, and then `fd` is closed here too.
PACKFILE* packfile_over_descriptor(int fd, const char* mode);

// The largest single block asked of operator new: lets a test see how much
// memory a reader takes for a file that lies about its sizes. The test
// program's operator new is replaced to keep it.
#pragma once

#include <cstddef>

// Starts a new watch: forgets the blocks asked for so far.
void reset_largest_allocation();
// The largest block asked for since the last reset, in bytes.
std::size_t largest_allocation();

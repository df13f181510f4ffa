// Waiting for one key, as the pause, the game-over box and the high-score
// table do.
#pragma once

// Reads keys until one with `scancode` (a KEY_ constant); every other key is
// read and dropped. Keys after it stay in the buffer. Returns without one
// once the window is to close.
void wait_for_key(int scancode);

// Waiting for keys, as the menus, the pause, the game-over box and the
// high-score table do. The waits sleep (ui/wake) until something arrives.
#pragma once

// Returns once a key is in the buffer or the window is to close; sleeps
// meanwhile.
void wait_for_key_or_close();

// Reads keys until one with `scancode` (a KEY_ constant); every other key is
// read and dropped. Keys after it stay in the buffer. Returns without one
// once the window is to close.
void wait_for_key(int scancode);

// Empties the key buffer. Keys arrive from the library's input thread while
// the game's thread empties it: reading them out leaves the buffer's far end
// to that thread, where clear_keybuf resets both ends and a key arriving
// meanwhile brings the buffer's old keys back. Reads at most a buffer's worth,
// so keys that keep coming cannot hold it.
void drop_keys();

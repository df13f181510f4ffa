// The library's background thread, which reads the X server's input and
// feeds the sound card, taken over by one that sleeps until there is
// something to do: input from the server, a picture to send, or the sound
// card's next turn. The library's own looks a thousand times a second.
#pragma once

// Takes the library's threaded background manager over. Call before
// allegro_init; the library starts and stops the thread itself.
void background_thread_install();

// Asks for a pass of the background work now, as after a picture was drawn
// on the screen: the pass sends it to the server. Async-signal-safe.
void background_thread_nudge();

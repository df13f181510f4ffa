// The game's connection to the X server, as the library opens it: the
// background thread sleeps on its descriptor until the server has something
// to say.
#pragma once

// The descriptor of the connection the library has open, or -1 before it
// opens one and after it closes it.
int x_connection_fd();

// True when the library's own calls of XOpenDisplay and XCloseDisplay reach
// the program's stand-ins, so that x_connection_fd learns the connection:
// the program exports both (the linker does so because the library refers
// to them), and nothing else in front of the program defines them.
bool x_connection_watch_works();

// Waits until the server has answered everything the library sent it, then
// hands the events that came with the answers to the library's input
// handler on the calling thread: their callbacks have run when it returns.
// Does nothing without a connection.
void x_connection_take_events();

// True when Xlib holds events it has read off the connection and nobody has
// taken yet: the descriptor will not say so. Takes the library's X lock.
bool x_connection_events_queued();

// Sends what the calling thread drew to the server at once, under the
// library's X lock. False when there is no connection, or when Xlib holds
// events it read meanwhile: the background thread must then come round.
bool x_connection_send_drawing();

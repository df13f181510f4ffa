// The game's connection to the X server, as the library opens it: the
// background thread sleeps on its descriptor until the server has something
// to say.
#pragma once

// The descriptor of the connection the library has open, or -1 before it
// opens one and after it closes it.
int x_connection_fd();

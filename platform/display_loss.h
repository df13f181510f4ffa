// What the game does when its connection to the X display breaks (the X
// server gone, or no memory left to talk to it): one line on standard error
// and exit code 1, at once.
#pragma once

// Installs the answer; call before allegro_init. The X library's own answer
// ends the process through the exit handlers, where the library's shut-down
// then crashes on the broken connection.
void install_display_loss_handler();

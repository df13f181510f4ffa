#include "platform/display_loss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The X library ends the process itself if this returns.
int on_display_lost(Display*) {
  std::fprintf(stderr, "bramwick: lost the X display: %s\n", std::strerror(errno));
  _exit(1);
}

}  // namespace

void install_display_loss_handler() { XSetIOErrorHandler(on_display_lost); }

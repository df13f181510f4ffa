#include "ui/x_connection.h"

#include <X11/Xlib.h>
#include <allegro.h>
#include <allegro/platform/aintunix.h>
#include <dlfcn.h>
#include <xalleg.h>

#include <atomic>

// The library opens and closes its display itself and keeps it to itself;
// these two stand in front of Xlib's own to learn the connection. The
// program's definitions take the place of the library's for every caller.

namespace {

std::atomic<int> open_fd{-1};

template <typename Function>
Function xlib(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

int x_connection_fd() { return open_fd.load(); }

void x_connection_take_events() {
  if (open_fd.load() < 0 || _xwin.display == nullptr) return;
  XLOCK();
  XSync(_xwin.display, False);
  XUNLOCK();
  _xwin_handle_input();
}

extern "C" Display* XOpenDisplay(const char* name) {
  using Open = Display* (*)(const char*);
  static const Open open_display = xlib<Open>("XOpenDisplay");
  if (open_display == nullptr) return nullptr;
  Display* display = open_display(name);
  if (display != nullptr) open_fd = ConnectionNumber(display);
  return display;
}

extern "C" int XCloseDisplay(Display* display) {
  using Close = int (*)(Display*);
  static const Close close_display = xlib<Close>("XCloseDisplay");
  if (display != nullptr && ConnectionNumber(display) == open_fd.load()) open_fd = -1;
  return close_display ? close_display(display) : 0;
}

#include "platform/x_connection.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>

#include "platform/library_internals.h"

// The library opens and closes its display itself and keeps it to itself;
// these two stand in front of Xlib's own to learn the connection. They take
// the place of Xlib's for every caller only because the program exports
// them: the linker exports a program's definition of a symbol that a shared
// library it links refers to. x_connection_watch_works checks that it did.

namespace {

std::atomic<int> open_fd{-1};
std::atomic<Display*> open_display{nullptr};  // forgotten before it closes

template <typename Function>
Function xlib(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

int x_connection_fd() { return open_fd.load(); }

bool x_connection_watch_works() {
  return dlsym(RTLD_DEFAULT, "XOpenDisplay") == reinterpret_cast<void*>(&XOpenDisplay) &&
         dlsym(RTLD_DEFAULT, "XCloseDisplay") == reinterpret_cast<void*>(&XCloseDisplay);
}

void x_connection_take_events() {
  if (open_fd.load() < 0 || _xwin.display == nullptr) return;
  XLOCK();
  XSync(_xwin.display, False);
  XUNLOCK();
  _xwin_handle_input();
}

// The library closes its display under its X lock; looked at again under
// the lock, a display still known is still open.
bool x_connection_events_queued() {
  if (open_display.load() == nullptr) return false;
  XLOCK();
  Display* display = open_display.load();
  const bool queued = display != nullptr && XEventsQueued(display, QueuedAlready) > 0;
  XUNLOCK();
  return queued;
}

bool x_connection_send_drawing() {
  if (open_display.load() == nullptr) return false;
  XLOCK();
  Display* display = open_display.load();
  bool sent = false;
  if (display != nullptr) {
    XFlush(display);
    // What Xlib read while it wrote is in its queue, where a poll of the
    // descriptor does not see it.
    sent = XEventsQueued(display, QueuedAlready) == 0;
  }
  XUNLOCK();
  return sent;
}

extern "C" Display* XOpenDisplay(const char* name) {
  using Open = Display* (*)(const char*);
  static const Open xlib_open = xlib<Open>("XOpenDisplay");
  if (xlib_open == nullptr) return nullptr;
  Display* display = xlib_open(name);
  if (display != nullptr) {
    open_fd = ConnectionNumber(display);
    open_display = display;
  }
  return display;
}

extern "C" int XCloseDisplay(Display* display) {
  using Close = int (*)(Display*);
  static const Close close_display = xlib<Close>("XCloseDisplay");
  if (display != nullptr && display == open_display.load()) {
    open_display = nullptr;
    open_fd = -1;
  }
  return close_display ? close_display(display) : 0;
}

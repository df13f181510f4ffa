#include "platform/window_identity.h"

#include <allegro.h>

#ifdef ALLEGRO_WITH_XWINDOWS
#include <xalleg.h>

// The library's X11 icon: XPM data that it reads when it makes the window.
extern "C" void* allegro_icon;
// The 32x32 desktop icon as XPM, made by the build.
extern const char* const bramwick_window_icon_xpm[];

void name_window_for_desktop() {
  allegro_icon = const_cast<char**>(bramwick_window_icon_xpm);
  xwin_set_window_name(kWindowInstance, kWindowClass);
}
#else
void name_window_for_desktop() {}
#endif

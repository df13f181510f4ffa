// How the desktop knows the game's window: its icon (the snake's head of the
// desktop icons) and its class, which the desktop entry names so that docks
// and task bars put the two together.
#pragma once

// The window class, as the desktop entry's StartupWMClass gives it.
constexpr char kWindowClass[] = "Bramwick";
// The instance name beside it.
constexpr char kWindowInstance[] = "bramwick";

// Hands the icon and the class to the library. allegro_init creates the
// window with what it holds then, so this must come before it. Nothing
// happens on a platform without X.
void name_window_for_desktop();

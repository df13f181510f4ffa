// The keyboard-driven text menu: rows with actions or submenus, drawn with a
// TrueType font on a black canvas.
#pragma once

struct TrueTypeFont;

class Menu {
 public:
  Menu() = default;

  TrueTypeFont* text_font = nullptr;  // shared, not owned; set at start-up
};

extern Menu main_menu;
extern Menu options_menu;

// The game's two menus (main and options), their set-up and the actions of
// the options menu and of "Exit Game".
#pragma once

#include "ui/menu.h"

// Returned by edit_option_key while the option is still being edited.
constexpr int kEditGoesOn = 0;

// How UP (+1) and DOWN (-1) change an option.
using OptionChange = void (*)(int step);

// What the menus run and show that is the program's, not theirs.
struct MenuBindings {
  MenuAction new_game = nullptr;          // "New Game"; a null action shows its row DISABLED
  MenuAction highscores = nullptr;        // "Highscores"
  MenuAction credits = nullptr;           // "Credits"
  OptionChange change_speed = nullptr;    // the speed editor's UP and DOWN
  OptionChange flip_obstacles = nullptr;  // the obstacles editor's UP and DOWN
  MenuShownValues shown;                  // the speed and obstacles the options rows show
};

// Fills the main menu (five rows) and the options menu (speed, obstacles)
// with their colours and `bindings`.
void setup_menus(const MenuBindings& bindings);
// Runs the main menu, set up before, at (240, 194) until the player leaves
// it or the window is closed (which then ends as "Exit Game" does).
void run_main_menu();

// Option editors, run from the highlighted row of the open options menu:
// UP and DOWN change the value with the bindings' change, ESC or ENTER end
// the editing, and so does a close of the window. MENU_OK.
int edit_speed();
int toggle_obstacles();
// Logs "GAME: Quit!" and returns MENU_QUIT.
int exit_game();

// One key of an option editor. ESC and ENTER redraw the options menu
// normally and return MENU_OK; UP and DOWN apply `change`, redraw the row
// in white and empty the key buffer; every other key is dropped. Returns
// kEditGoesOn while the editing goes on.
int edit_option_key(int scancode, OptionChange change);

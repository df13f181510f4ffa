// The game's two menus (main and options), their set-up and the actions of
// the options menu and of "Exit Game".
#pragma once

#include "ui/menu.h"

// Returned by edit_option_key while the option is still being edited.
constexpr int kEditGoesOn = 0;

// Fills the main menu (five rows) and the options menu (speed, obstacles)
// with their colours. `new_game` and `highscores` are the actions of the
// "New Game" and "Highscores" rows; a null one shows its row DISABLED.
void setup_menus(MenuAction new_game, MenuAction highscores);
// Sets the menus up and runs the main menu at (240, 194) until the player
// leaves it or the window is closed (which then ends as "Exit Game" does);
// the end of the program's interactive life.
void run_main_menu();

// Option editors, run from the highlighted row of the open options menu:
// UP and DOWN change the value, ESC or ENTER end the editing, and so does a
// close of the window. MENU_OK.
int edit_speed();
int toggle_obstacles();
// Logs "GAME: Quit!" and returns MENU_QUIT.
int exit_game();

// How UP (+1) and DOWN (-1) change an option.
using OptionChange = void (*)(int step);
// One key of an option editor. ESC and ENTER redraw the options menu
// normally and return MENU_OK; UP and DOWN apply `change`, redraw the row
// in white and empty the key buffer; every other key is dropped. Returns
// kEditGoesOn while the editing goes on.
int edit_option_key(int scancode, OptionChange change);
// The game speed one step up or down, within 1-20.
void change_game_speed(int step);
// Obstacles on when they were off, else off; the step's sign does not matter.
void flip_obstacles(int step);

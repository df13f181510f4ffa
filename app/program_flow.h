// The program's flow between its screens: what the main menu's rows run,
// and what follows a game (its replay kept, its score handed to the
// high-score table with the entry's replay). Each screen is its room's; the
// order they come in is this file's.
#pragma once

#include "ui/main_menu.h"

struct Replay;

// "New Game": one game from reset to the game-over box, its replay kept as
// the last game's, then the score handed to the table. A close of the
// window ends the game at once (no box, no table). MENU_REDRAW.
int play_new_game();

// The table after a game: the score's place, the name entry, and the
// entry's replay kept for as long as the entry stays in the table. For a
// score above 0, M is a letter from the call until the name is taken.
void hand_score_to_table(int score, const Replay& game);

// The "Highscores" row: the table until Space. MENU_REDRAW.
int show_highscores_row();

// The "Credits" row: the credits in the menus' font. MENU_REDRAW.
int show_credits_row();

// The game speed one step up or down, within 1-20.
void change_game_speed(int step);
// Obstacles on when they were off, else off; the step's sign does not matter.
void flip_obstacles(int step);

// The menus' bindings to the rows above and to the board's settings.
MenuBindings program_menu_bindings();

// Sets the menus up and runs the main menu until the player leaves it or
// the window is closed: the program's interactive life.
void run_program_menus();

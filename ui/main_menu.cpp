/*
 * Builds the main and options menus and supplies actions for their rows. run_main_menu fills in
 * the rows and hands control to main_menu.run. An option's row enters edit_option, which passes
 * each key's scancode to edit_option_key together with the function that changes the setting.
 * Changes go straight to game_board, so Escape keeps them just as Enter does.
 */
#include "ui/main_menu.h"

#include <allegro.h>

#include "diag/codes.h"
#include "diag/debug_log.h"
#include "game/board.h"
#include "game/game_loop.h"
#include "scores/highscore_screen.h"
#include "ui/credits.h"
#include "ui/key_wait.h"
#include "ui/window_events.h"

namespace {

constexpr MenuAction kNewGameAction = run_game;
constexpr MenuAction kHighscoresAction = show_highscores;

constexpr int kMainMenuX = 240;
constexpr int kMainMenuY = 194;

void set_menu_colours(Menu& menu) {
  // makecol packs for the current colour depth, so the depth must be set before the menus are set
  // up.
  menu.set_colours(makecol(255, 0, 0), makecol(100, 255, 100), makecol(150, 150, 150));
}

int edit_option(OptionChange change) {
  options_menu.draw(MENU_EDIT);
  for (;;) {
    wait_for_key_or_close();
    if (window_closing()) return MENU_OK;  // the menus leave on their own
    const int result = edit_option_key(readkey() >> 8, change);
    // kEditGoesOn keeps the loop running; any other result ends the edit and becomes the row
    // action's result.
    if (result != kEditGoesOn) return result;
  }
}

}  // namespace

void setup_menus(MenuAction new_game, MenuAction highscores) {
  set_menu_colours(main_menu);
  main_menu.set_item_count(5);
  main_menu.set_item(0, "New Game", new_game, DISABLED, nullptr);
  main_menu.set_item(1, "Highscores", highscores, DISABLED, nullptr);
  main_menu.set_item(2, "Options", nullptr, ENABLED, &options_menu);
  main_menu.set_item(3, "Credits", show_credits, DISABLED, nullptr);
  main_menu.set_item(4, "Exit Game", exit_game, DISABLED, nullptr);

  set_menu_colours(options_menu);
  options_menu.set_item_count(2);
  options_menu.set_item(0, "Game Speed : #1", edit_speed, DISABLED, nullptr);
  options_menu.set_item(1, "Obstacles : #2", toggle_obstacles, DISABLED, nullptr);
}

void run_main_menu() {
  setup_menus(kNewGameAction, kHighscoresAction);
  main_menu.run(kMainMenuX, kMainMenuY);
  // The close button leaves the way "Exit Game" does.
  if (window_closing()) exit_game();
}

int edit_option_key(int scancode, OptionChange change) {
  switch (scancode) {
    case KEY_ESC:
    case KEY_ENTER:
      options_menu.draw(MENU_OK);
      return MENU_OK;
    case KEY_UP:
    case KEY_DOWN:
      change(scancode == KEY_UP ? +1 : -1);
      options_menu.draw(MENU_EDIT);
      // Drops repeats that queued up during the change and redraw, so a held key does not keep
      // stepping after its release.
      drop_keys();
      return kEditGoesOn;
    default:
      return kEditGoesOn;
  }
}

void change_game_speed(int step) { game_board.change_speed(step); }

// The step is ignored, so Up and Down both flip the setting; any non-zero value becomes 0.
void flip_obstacles(int) { game_board.obstacles = game_board.obstacles == 0 ? 1 : 0; }

int edit_speed() { return edit_option(change_game_speed); }

int toggle_obstacles() { return edit_option(flip_obstacles); }

int exit_game() {
  debug_log.write_line("GAME: Quit!", -1);
  return MENU_QUIT;
}

/*
 * Sets up the two menu objects and supplies actions for their rows. setup_menus comes first: it
 * keeps the bindings in a file-wide copy, which the option editors read later because a menu
 * action takes no arguments. An editor is a key loop of its own, run inside the options menu's
 * loop until ESC, ENTER or a closing window ends it.
 */
#include "ui/main_menu.h"

#include <allegro.h>

#include "diag/codes.h"
#include "diag/debug_log.h"
#include "platform/key_wait.h"
#include "platform/window_events.h"

namespace {

MenuBindings bound;

constexpr int kMainMenuX = 240;
constexpr int kMainMenuY = 194;

// makecol packs a colour for the depth in force at the call, so the colour depth must be set
// before the menus are set up.
void set_menu_colours(Menu& menu) {
  menu.set_colours(makecol(255, 0, 0), makecol(100, 255, 100), makecol(150, 150, 150));
}

int edit_option(OptionChange change) {
  options_menu.draw(MENU_EDIT);
  for (;;) {
    wait_for_key_or_close();
    // Asked before readkey, which would block on an empty buffer if the close and not a key ended
    // the wait.
    if (window_closing()) return MENU_OK;  // the menus leave on their own
    const int result = edit_option_key(readkey() >> 8, change);
    if (result != kEditGoesOn) return result;
  }
}

}  // namespace

void setup_menus(const MenuBindings& bindings) {
  bound = bindings;
  set_menu_colours(main_menu);
  main_menu.set_item_count(5);
  main_menu.set_item(0, "New Game", bindings.new_game, DISABLED, nullptr);
  main_menu.set_item(1, "Highscores", bindings.highscores, DISABLED, nullptr);
  main_menu.set_item(2, "Options", nullptr, ENABLED, &options_menu);
  main_menu.set_item(3, "Credits", bindings.credits, DISABLED, nullptr);
  main_menu.shown = bindings.shown;
  main_menu.set_item(4, "Exit Game", exit_game, DISABLED, nullptr);

  set_menu_colours(options_menu);
  options_menu.set_item_count(2);
  options_menu.set_item(0, "Game Speed : #1", edit_speed, DISABLED, nullptr);
  options_menu.set_item(1, "Obstacles : #2", toggle_obstacles, DISABLED, nullptr);
  options_menu.shown = bindings.shown;
}

void run_main_menu() {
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
      // The redraw below reads the value through the pointers in `shown`, so `change` must write
      // what they point to.
      if (change) change(scancode == KEY_UP ? +1 : -1);
      options_menu.draw(MENU_EDIT);
      drop_keys();
      return kEditGoesOn;
    default:
      return kEditGoesOn;
  }
}

int edit_speed() { return edit_option(bound.change_speed); }

int toggle_obstacles() { return edit_option(bound.flip_obstacles); }

int exit_game() {
  debug_log.write_line("GAME: Quit!", -1);
  return MENU_QUIT;
}

// The keyboard-driven text menu: rows with actions or submenus, drawn with a
// TrueType font on a black canvas.
#pragma once

#include <memory>

struct BITMAP;
struct TrueTypeFont;
class Menu;

// A row's action: takes over the screen as long as it needs and returns a
// menu code (MENU_OK, MENU_QUIT or MENU_REDRAW).
using MenuAction = int (*)();

// The longest display text a row shows, in characters.
constexpr int kMenuTextMax = 254;

struct MenuItem {
  std::unique_ptr<char[]> label;  // own copy; may hold one "#1" or "#2"; null until set
  int state = 0;                  // ENABLED with an action or submenu, else DISABLED; 0 until set
  MenuAction action = nullptr;    // null when the row has none
  int marker = 0;                 // ENABLED draws ">" after the label
  Menu* submenu = nullptr;        // opened to the right of the row; not owned
};

// Writes the text a row shows for `label` into `out` (room for
// kMenuTextMax + 1 characters): the part before the first "#", then the
// speed for "#1", "Yes"/"No" for "#2", nothing for any other "#x". A null
// label shows as an empty text.
void compose_menu_text(const char* label, int speed, int obstacles, char* out);

// The settings that rows show for "#1" (the speed) and "#2" (the obstacles):
// the program's own, which it passes in.
struct MenuShownValues {
  const int* speed = nullptr;      // null shows 0
  const int* obstacles = nullptr;  // null shows "No"
  int widest_speed = 0;            // the canvas is made wide enough for this speed
};

class Menu {
 public:
  Menu() = default;
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  // Replaces the rows with `count` cleared ones; 0 or less changes nothing.
  void set_item_count(int count);
  // Stores the three row colours; a negative colour is stored as 0.
  void set_colours(int selected_colour, int enabled_colour, int disabled_colour);
  // Fills row `index` (0 when outside the rows) with a copy of `label`; the
  // row is ENABLED when it has an action or a submenu. A marker other than
  // ENABLED or DISABLED becomes DISABLED. Sets `label_columns` to 12.
  void set_item(int index, const char* label, MenuAction action, int marker, Menu* submenu);

  // Draws the rows on the canvas in mode MENU_CLEAN (blank), MENU_EDIT
  // (highlighted row in white) or any other (normal) and copies the canvas
  // to the picture (ui/display) at (x, y). Without a canvas nothing is drawn.
  void draw(int mode);
  // Moves the highlight by `delta`, wrapping and skipping DISABLED rows, and
  // redraws. In a menu with no row to land on the highlight stays.
  void move_selection(int delta);
  // One keyboard poll of a top-level menu; MENU_QUIT on ESC, otherwise the
  // chosen action's result or MENU_OK. MENU_QUIT, also in place of an
  // action's result, once the window is to close.
  int handle_key();
  // One keyboard poll of a submenu; MENU_REDRAW on ESC or LEFT (close),
  // MENU_QUIT as handle_key once the window is to close.
  int handle_submenu_key();
  // Runs as a top-level menu at (x, y) (320/240 for values of 0 or less)
  // until MENU_QUIT. Returns at once when no canvas can be made.
  void run(int x_pos, int y_pos);
  // Runs as a submenu at (x, y) until it is closed, then blanks its
  // rectangle on the screen. Returns at once when no canvas can be made.
  void run_submenu(int x_pos, int y_pos);

  // Makes the canvas from the font's current size: width fw * (label_columns
  // + 3) + 26, or wider when a row's text (at shown.widest_speed, obstacles "Yes")
  // would not fit; height (fh + 3) * (item_count + 1). False when there is no
  // font or the bitmap cannot be made (canvas then stays null).
  bool create_canvas();
  // Releases the canvas; null afterwards.
  void destroy_canvas();

  // Fields in their documented order; the menu set-up and tests read them.
  std::unique_ptr<MenuItem[]> items;
  int item_count = 0;
  int selected = 0;
  int colour_selected = 0;
  int colour_enabled = 0;
  int colour_disabled = 0;
  int x = 0;
  int y = 0;
  int label_columns = 0;
  BITMAP* canvas = nullptr;           // owned while the menu runs
  TrueTypeFont* text_font = nullptr;  // shared, not owned; set at start-up
  MenuShownValues shown;              // what "#1" and "#2" show; set with the rows

 private:
  void step_selection(int delta, int& budget);
  int row_pitch() const;
  int widest_row() const;
  const MenuItem* selected_item() const;
  bool has_label(int index) const;
  void draw_row(int row, int mode);
  int handle_common_key(int scancode, bool in_submenu);
  void open_submenu(bool from_submenu);
};

extern Menu main_menu;
extern Menu options_menu;

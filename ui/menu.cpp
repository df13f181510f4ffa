/*
 * Runs text menus as nested blocking loops: each waits for a key, turns it into a menu code and
 * acts on that code. A menu needs its font, its row count and then its rows before it runs. The
 * canvas is made when a loop starts and released when it ends. Each draw composes the rows anew
 * from the current settings, copies the whole canvas to the picture and presents it. A row's
 * action or submenu runs inside its parent's loop, so the parent stands still until it returns.
 */
#include "ui/menu.h"

#include <allegro.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "diag/codes.h"
#include "platform/display.h"
#include "platform/key_wait.h"
#include "platform/picture_size.h"
#include "platform/window_events.h"
#include "ttf/ttf.h"

namespace {

// Canvas layout, in pixels unless named columns.
constexpr int kStarX = 0;
constexpr int kTextX = 26;
constexpr int kRowGap = 3;
constexpr int kColumnPixels = 8;
constexpr int kMarkerOffset = 34;
constexpr int kCanvasMargin = 26;
constexpr int kMarkerColumns = 3;
constexpr int kTopLevelColumns = 12;
constexpr int kSubmenuColumns = 5;

// Where submenus open, relative to the parent's corner and label column.
constexpr int kSubmenuGap = 50;
constexpr int kNestedSubmenuGap = 24;
constexpr int kNestedRowPitch = 12;

// A menu placed at 0 or less is centred on the picture instead.
constexpr int kCentreX = kPictureCentreX;
constexpr int kCentreY = kPictureCentreY;

int placed(int wanted, int fallback) { return wanted > 0 ? wanted : fallback; }

int stored_colour(int colour) { return colour < 0 ? 0 : colour; }

}  // namespace

void compose_menu_text(const char* label, int speed, int obstacles, char* out) {
  constexpr int kOutSize = kMenuTextMax + 1;
  if (!label) {
    out[0] = '\0';
    return;
  }
  const char* hash = std::strchr(label, '#');
  if (!hash) {
    std::snprintf(out, kOutSize, "%s", label);
    return;
  }
  // The label is cut at the "#": "Game Speed : #1" at speed 10 gives a prefix of 13 characters and
  // the value "10". Text after the digit is dropped.
  const int prefix = static_cast<int>(std::min<std::ptrdiff_t>(hash - label, kMenuTextMax));
  char value[16] = "";
  if (hash[1] == '1') {
    std::snprintf(value, sizeof value, "%d", speed);
  } else if (hash[1] == '2') {
    std::snprintf(value, sizeof value, "%s", obstacles ? "Yes" : "No");
  }
  std::snprintf(out, kOutSize, "%.*s%s", prefix, label, value);
}

void Menu::set_item_count(int count) {
  if (count <= 0) return;
  items.reset(new MenuItem[count]);
  item_count = count;
  if (selected >= count) selected = 0;
}

void Menu::set_colours(int selected_colour, int enabled_colour, int disabled_colour) {
  colour_selected = stored_colour(selected_colour);
  colour_enabled = stored_colour(enabled_colour);
  colour_disabled = stored_colour(disabled_colour);
}

void Menu::set_item(int index, const char* label, MenuAction action, int marker, Menu* submenu) {
  if (item_count <= 0) return;
  if (index < 0 || index >= item_count) index = 0;
  MenuItem& item = items[index];
  item.label.reset();
  if (label) {
    const std::size_t size = std::strlen(label) + 1;
    item.label.reset(new char[size]);
    std::memcpy(item.label.get(), label, size);
  }
  label_columns = kTopLevelColumns;
  item.action = action;
  item.marker = (marker == ENABLED || marker == DISABLED) ? marker : DISABLED;
  item.submenu = submenu;
  item.state = (submenu || action) ? ENABLED : DISABLED;
}

int Menu::row_pitch() const { return (text_font ? ttf_get_font_height(text_font) : 0) + kRowGap; }

const MenuItem* Menu::selected_item() const {
  if (!items || selected < 0 || selected >= item_count) return nullptr;
  return &items[selected];
}

bool Menu::has_label(int index) const { return items[index].label != nullptr; }

// Finds the right edge of the widest row, marker included; with 12 label columns the marker starts
// at 12 * 8 + 34 = 130.
int Menu::widest_row() const {
  int widest = 0;
  char text[kMenuTextMax + 1];
  for (int i = 0; i < item_count; ++i) {
    compose_menu_text(items[i].label.get(), shown.widest_speed, 1, text);  // "Yes" reads widest
    int right = kTextX + ttf_text_length(text_font, text);
    if (items[i].marker == ENABLED) {
      right =
          std::max(right, label_columns * kColumnPixels + kMarkerOffset + ttf_text_length(text_font, ">"));
    }
    widest = std::max(widest, right);
  }
  return widest;
}

bool Menu::create_canvas() {
  destroy_canvas();
  if (!text_font) return false;
  // The column rule was made for a narrower font; a row must never be cut
  // ("Game Speed : 10" is wider than the options menu's 186 pixels), so the
  // canvas grows to the widest text a row can show.
  const int columns_width = ttf_get_font_width(text_font) * (label_columns + kMarkerColumns) + kCanvasMargin;
  const int width = std::max(columns_width, widest_row());
  // Leaves room for one row more than the menu has: at a font height of 20 the pitch is 23, and
  // five rows get 138 pixels.
  const int height = row_pitch() * (item_count + 1);
  if (width <= 0 || height <= 0) return false;
  canvas = create_bitmap(width, height);
  return canvas != nullptr;
}

void Menu::destroy_canvas() {
  if (canvas) destroy_bitmap(canvas);
  canvas = nullptr;
}

void Menu::draw(int mode) {
  if (!canvas) return;
  clear_bitmap(canvas);
  ttf_text_mode(-1);
  if (mode != MENU_CLEAN) {
    for (int row = 0; row < item_count; ++row) draw_row(row, mode);
  }
  blit(canvas, display_picture(), 0, 0, x, y, canvas->w, canvas->h);
  display_present();
}

void Menu::draw_row(int row, int mode) {
  const MenuItem& item = items[row];
  const bool highlighted = row == selected;
  int colour = 0;
  if (highlighted) {
    colour = mode == MENU_EDIT ? makecol(255, 255, 255) : colour_selected;
  } else if (item.state == ENABLED) {
    colour = colour_enabled;
  } else if (item.state == DISABLED) {
    colour = colour_disabled;
  } else {
    return;  // a row that was never set
  }
  char text[kMenuTextMax + 1];
  compose_menu_text(item.label.get(), shown.speed ? *shown.speed : 0, shown.obstacles ? *shown.obstacles : 0,
                    text);
  const int top = row * row_pitch();
  if (highlighted) ttf_textprintf_aa(canvas, text_font, kStarX, top, colour, "*");
  // The text goes in as an argument, so a percent sign in a label is not taken for a format.
  ttf_textprintf_aa(canvas, text_font, kTextX, top, colour, "%s", text);
  if (item.marker == ENABLED) {
    ttf_textprintf_aa(canvas, text_font, label_columns * kColumnPixels + kMarkerOffset, top, colour, ">");
  }
}

void Menu::move_selection(int delta) {
  // The DISABLED skip walks on until it finds a row to land on; a walk longer
  // than twice the rows can only be going round a menu without one.
  const int before = selected;
  // Five rows get 13 steps. step_selection spends one per call, and a negative rest means that it
  // gave up without drawing.
  int budget = 2 * item_count + 3;
  step_selection(delta, budget);
  if (budget < 0) {
    selected = before;
    draw(MENU_OK);
  }
}

// Takes one step, then recurses a row at a time in the same direction while the highlight stands
// on a DISABLED row. Going up past row 0 leads to the last row if that has a label, going down
// past the last to row 0: with five rows, DOWN on row 4 gives target 5 and so row 0. The levels
// draw on their way out, when the final row is known.
void Menu::step_selection(int delta, int& budget) {
  if (--budget < 0) return;
  if (item_count > 0 && delta != 0) {
    const int last = item_count - 1;
    const int target = selected + delta;
    if (delta < 0) {
      if (target < 0) {
        if (has_label(last)) selected = last;
      } else if (has_label(target)) {
        selected = target;
      } else {
        // Upwards, a target without a label shortens the jump by one row: -3 is tried as -2, then
        // as -1, and at 0 no jump is left.
        step_selection(delta + 1, budget);
      }
    } else if (target > last) {
      selected = 0;
    } else if (has_label(target)) {
      selected = target;
    }
    if (budget >= 0 && items[selected].state == DISABLED) step_selection(delta < 0 ? -1 : 1, budget);
  }
  if (budget >= 0) draw(MENU_OK);
}

void Menu::open_submenu(bool from_submenu) {
  const MenuItem* item = selected_item();
  if (!item || !item->submenu) return;
  // For the main menu at x 240 this is 240 + 12 * 8 = 336, so the options menu opens at 386, level
  // with its row.
  const int columns_end = x + label_columns * kColumnPixels;
  if (from_submenu) {
    // A nested submenu starts higher by half of this menu's rows at 12 pixels each: with four
    // rows, row 1 opens it at y + 12 - 24.
    item->submenu->run_submenu(columns_end + kNestedSubmenuGap,
                               y + kNestedRowPitch * selected - (kNestedRowPitch * item_count) / 2);
  } else {
    item->submenu->run_submenu(columns_end + kSubmenuGap, y + selected * row_pitch());
  }
}

// The codes steer the caller's loop. MENU_REDRAW makes a top-level menu draw its rows again but
// closes a submenu, also when an action returns it; MENU_OK leaves the menu open and waits for the
// next key.
int Menu::handle_common_key(int scancode, bool in_submenu) {
  const MenuItem* item = selected_item();
  switch (scancode) {
    case KEY_ESC:
      return in_submenu ? MENU_REDRAW : MENU_QUIT;
    case KEY_LEFT:
      return in_submenu ? MENU_REDRAW : MENU_OK;
    case KEY_ENTER:
      if (item && item->action) {
        const int code = item->action();
        return window_closing() ? MENU_QUIT : code;  // a closed window ends every menu
      }
      [[fallthrough]];
    case KEY_RIGHT:
      open_submenu(in_submenu);
      drop_keys();
      return MENU_OK;
    case KEY_UP:
      move_selection(-1);
      drop_keys();
      return MENU_OK;
    case KEY_DOWN:
      move_selection(+1);
      drop_keys();
      return MENU_OK;
    default:
      return MENU_OK;
  }
}

int Menu::handle_key() {
  if (window_closing()) return MENU_QUIT;
  if (!keypressed()) return MENU_OK;
  return handle_common_key(readkey() >> 8, false);
}

int Menu::handle_submenu_key() {
  if (window_closing()) return MENU_QUIT;
  if (!keypressed()) return MENU_OK;
  return handle_common_key(readkey() >> 8, true);
}

void Menu::run(int x_pos, int y_pos) {
  const bool ready = create_canvas();
  x = placed(x_pos, kCentreX);
  y = placed(y_pos, kCentreY);
  if (!ready) return;
  // Starting with this code makes the first pass draw the rows. Later passes draw only when an
  // action asks for it, since moving the highlight draws by itself.
  int code = MENU_REDRAW;
  while (code != MENU_QUIT) {
    if (code == MENU_REDRAW) draw(MENU_OK);
    wait_for_key_or_close();
    code = handle_key();
  }
  destroy_canvas();
}

void Menu::run_submenu(int x_pos, int y_pos) {
  // Set before create_canvas, which sizes the canvas by it; draw_row places the marker by it too.
  label_columns = kSubmenuColumns;
  x = placed(x_pos, kCentreX);
  y = placed(y_pos, kCentreY);
  if (!create_canvas()) return;
  draw(MENU_OK);
  int code = MENU_OK;
  // MENU_QUIT ends this loop alone, because open_submenu passes no code on. When the window
  // closes, the parent's next handle_key finds that out for itself.
  while (code != MENU_REDRAW && code != MENU_QUIT) {
    wait_for_key_or_close();
    code = handle_submenu_key();
  }
  // Must come before the canvas is released, since draw does nothing without one.
  draw(MENU_CLEAN);
  destroy_canvas();
}

// Typing a name into the high-score table, echoed on the canvas as it goes.
#include <allegro.h>

#include <memory>
#include <new>

#include "scores/highscore_table.h"
#include "ttf/ttf.h"
#include "ui/window_events.h"

namespace {

constexpr char kCursor[] = "_";
// Arrows, ESC, TAB and function keys carry a character code below this; a
// stored control byte would cut the saved name short, so they are not typed.
constexpr int kFirstPrintable = 32;

// The name as typed so far and where the next character goes.
struct NameLine {
  BITMAP* canvas;
  const TrueTypeFont* font;
  int x;
  int y;
  int colour;
  char* text;
  int count;
  int max_chars;
};

int char_width(const TrueTypeFont* font, char c) {
  char alone[2] = {c, '\0'};
  return ttf_text_length(font, alone);
}

// 1-bit glyphs in black leave no anti-aliased fringe of the cursor behind.
void erase_cursor(const NameLine& line) { ttf_textout(line.canvas, line.font, kCursor, line.x, line.y, 0); }

void copy_to_screen(BITMAP* canvas) { blit(canvas, screen, 0, 0, 0, 0, canvas->w, canvas->h); }

void remove_last(NameLine& line) {
  if (line.count == 0) return;
  erase_cursor(line);
  --line.count;
  int width = char_width(line.font, line.text[line.count]);
  line.x -= width;
  rectfill(line.canvas, line.x, line.y, line.x + width, line.y + 2 * ttf_get_font_height(line.font), 0);
}

void append(NameLine& line, char c) {
  if (line.count >= line.max_chars) return;
  erase_cursor(line);
  line.text[line.count] = c;
  ttf_textprintf_aa(line.canvas, line.font, line.x, line.y, line.colour, "%c", c);
  line.x += char_width(line.font, c);
  ++line.count;
}

// True once the name is complete.
bool handle_key(NameLine& line, int key) {
  int scancode = (key >> 8) & 0xff;
  if (scancode == KEY_BACKSPACE) {
    remove_last(line);
  } else if (scancode == KEY_ENTER) {
    line.text[line.count] = '\0';
    return true;
  } else if ((key & 0xff) >= kFirstPrintable) {
    append(line, static_cast<char>(key & 0xff));
  }
  return false;
}

}  // namespace

std::unique_ptr<char[]> HighScoreTable::enter_name(BITMAP* canvas, int x, int y, int colour, int max_chars) {
  if (max_chars < 0) max_chars = 0;
  std::unique_ptr<char[]> text(new (std::nothrow) char[max_chars + 1]);
  if (!text) return nullptr;
  NameLine line{canvas, text_font, x, y, colour, text.get(), 0, max_chars};
  bool done = false;
  while (!done) {
    if (window_closing()) {
      // The window goes: the name typed so far is the name.
      line.text[line.count] = '\0';
      break;
    }
    if (keypressed()) done = handle_key(line, readkey());
    ttf_textout_aa(canvas, text_font, kCursor, line.x, y, colour);
    copy_to_screen(canvas);
  }
  erase_cursor(line);
  copy_to_screen(canvas);
  return text;
}

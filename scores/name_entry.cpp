// Typing a name into the high-score table, echoed on the canvas as it goes.
#include <allegro.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/display.h"
#include "platform/input_context.h"
#include "platform/key_filter.h"
#include "platform/key_wait.h"
#include "platform/window_events.h"
#include "scores/highscore_layout.h"
#include "scores/highscore_table.h"
#include "scores/name_text.h"
#include "ttf/ttf.h"

namespace {

namespace layout = highscore_layout;

constexpr char kCursor[] = "_";
// The name must fit its field with the terminating NUL.
constexpr int kMaxNameBytes = kNameBytes - 1;

// The name as typed so far (UTF-8), and the part of its band that has been
// drawn on.
struct NameLine {
  BITMAP* canvas;
  const TrueTypeFont* font;
  int x;
  int y;
  int colour;
  char* text;
  int count;  // bytes
  int chars;
  int max_chars;
  int drawn_right;  // right end of everything drawn so far, anti-aliased edges included
};

// One key as the player typed it: its Unicode character (0 for none) and
// its scancode.
struct TypedKey {
  int character;
  int scancode;
};

// Height of the band the name owns, the cursor "_" below its letters
// included: a row of the table at the font's size.
int band_height(const TrueTypeFont* font) {
  return ttf_get_font_height(font) * layout::kRowPitch / layout::kRowSize;
}

// The name is drawn afresh on a cleared band each time it changes, and only
// then: anti-aliased text drawn over itself would build its soft edges up to
// full colour, and an erase with 1-bit glyphs leaves those edges behind.
void redraw(NameLine& line, bool with_cursor) {
  line.text[line.count] = '\0';
  rectfill(line.canvas, line.x - layout::kRowMargin, line.y, line.drawn_right,
           line.y + band_height(line.font) - 1, 0);
  ttf_textout_aa(line.canvas, line.font, line.text, line.x, line.y, line.colour);
  int right = line.x + ttf_text_length(line.font, line.text);
  if (with_cursor) {
    ttf_textout_aa(line.canvas, line.font, kCursor, right, line.y, line.colour);
    right += ttf_text_length(line.font, kCursor);
  }
  line.drawn_right = std::max(line.drawn_right, right + layout::kRowMargin);
}

void copy_to_screen(BITMAP* canvas) {
  blit(canvas, display_picture(), 0, 0, 0, 0, canvas->w, canvas->h);
  display_present();
}

TypedKey read_typed_key() {
  TypedKey key;
  key.character = ureadkey(&key.scancode);
  return key;
}

// Arrows, ESC, TAB and function keys carry a control code or none, and a
// stored control byte would cut the saved name short or draw as a missing
// glyph, so they are not typed; nor is a letter past the character limit or
// past the bytes the field holds.
bool type_character(NameLine& line, int character) {
  char bytes[kMaxCharBytes];
  int size = encode_typed_character(character, bytes);
  if (size == 0 || line.chars >= line.max_chars || line.count + size > kMaxNameBytes) return false;
  std::memcpy(line.text + line.count, bytes, static_cast<std::size_t>(size));
  line.count += size;
  ++line.chars;
  return true;
}

// True once the name is complete; `changed` tells whether it must be redrawn.
bool handle_key(NameLine& line, TypedKey key, bool* changed) {
  *changed = false;
  if (key.scancode == KEY_BACKSPACE) {
    *changed = line.count > 0;
    if (*changed) {
      line.count = last_character_start(line.text, line.count);
      --line.chars;
    }
  } else if (key.scancode == KEY_ENTER) {
    return true;
  } else {
    *changed = type_character(line, key.character);
  }
  return false;
}

}  // namespace

std::unique_ptr<char[]> HighScoreTable::enter_name(BITMAP* canvas, int x, int y, int colour, int max_chars) {
  if (max_chars < 0) max_chars = 0;
  std::unique_ptr<char[]> text(new (std::nothrow) char[kMaxNameBytes + 1]);
  if (!text) return nullptr;
  NameLine line{canvas, text_font, x, y, colour, text.get(), 0, 0, max_chars, x};
  key_filter_typing_name(true);  // M is a letter here
  InputContextScope typing(InputContext::kNameEntry);
  redraw(line, true);
  copy_to_screen(canvas);
  bool done = false;
  while (!done) {
    wait_for_key_or_close();
    if (window_closing()) {
      // The window goes: the name typed so far is the name.
      line.text[line.count] = '\0';
      break;
    }
    bool changed = false;
    done = handle_key(line, read_typed_key(), &changed);
    if (changed) {
      redraw(line, true);
      copy_to_screen(canvas);
    }
  }
  key_filter_typing_name(false);
  redraw(line, false);
  copy_to_screen(canvas);
  return text;
}

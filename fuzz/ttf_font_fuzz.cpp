// Fuzz target: the text layer on a font file of arbitrary bytes. The input
// is a four-byte header followed by the font:
//   byte 0  pixel height (1 to 96)      byte 1  pixel width, 0 = same as height
//   byte 2  drawing form and background byte 3  length of the text (0 to 31)
// then that many bytes of text (read as UTF-8, valid or not) and the font.
// The font is loaded from memory, resized, measured and drawn on a 16-bit
// memory bitmap in the chosen form, then resized again and drawn again.
#include <allegro.h>
#include <allegro/internal/aintern.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ttf/ttf.h"

namespace {

constexpr size_t kHeaderBytes = 4;
constexpr int kMaxPixels = 96;
constexpr size_t kMaxTextBytes = 31;
BITMAP* canvas = nullptr;

void require(bool holds) {
  if (!holds) std::abort();
}

void draw(TrueTypeFont* font, const std::string& text, int form) {
  const int colour = makecol(255, 205, 4);
  ttf_text_mode((form & 1) ? -1 : makecol(0, 0, 80));
  const bool anti_aliased = (form & 2) != 0;
  switch ((form >> 2) % 3) {
    case 0:
      (anti_aliased ? ttf_textout_aa : ttf_textout)(canvas, font, text.c_str(), 4, 10, colour);
      break;
    case 1:
      (anti_aliased ? ttf_textout_centre_aa : ttf_textout_centre)(canvas, font, text.c_str(), 160, 10,
                                                                  colour);
      break;
    default:
      // Text from outside never goes through the formatter, whose UTF-8
      // writer loops for ever on some codes; a number does.
      (anti_aliased ? ttf_textout_right_aa : ttf_textout_right)(canvas, font, text.c_str(), 316, 10, colour);
      (anti_aliased ? ttf_textprintf_right_aa : ttf_textprintf_right)(canvas, font, 316, 60, colour, "%d: %s",
                                                                      42, "fixed");
      break;
  }
  // Anti-aliased drawing over the picture must leave Allegro drawing solid.
  if (anti_aliased) require(_drawing_mode == DRAW_MODE_SOLID);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
  set_color_depth(16);
  canvas = create_bitmap(320, 120);
  return canvas != nullptr && ttf_init() == 0 ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderBytes) return 0;
  const int height = 1 + data[0] % kMaxPixels;
  const int width = data[1] % (kMaxPixels + 1);
  const int form = data[2];
  const size_t text_bytes = data[3] % (kMaxTextBytes + 1);
  if (size < kHeaderBytes + text_bytes) return 0;
  // A NUL inside the text simply ends it, as it would for the game.
  const std::string text(reinterpret_cast<const char*>(data + kHeaderBytes), text_bytes);
  const uint8_t* font_bytes = data + kHeaderBytes + text_bytes;
  const int font_size = static_cast<int>(size - kHeaderBytes - text_bytes);

  TrueTypeFont* font = ttf_load_font_from_memory(font_bytes, font_size);
  if (font == nullptr) return 0;
  // 8x8, or 0x0 for a fixed-size face that refuses it: no size was ever taken.
  const int start_width = ttf_get_font_width(font);
  require(start_width == ttf_get_font_height(font) && (start_width == 8 || start_width == 0));
  if (ttf_set_font_size(font, width, height) == 0) {
    require(ttf_get_font_height(font) == height);
    require(ttf_get_font_width(font) == (width == 0 ? height : width));
  }
  clear_bitmap(canvas);
  ttf_text_length(font, text.c_str());
  draw(font, text, form);
  ttf_set_font_size(font, 0, 1 + (height * 7) % kMaxPixels);
  draw(font, text, form ^ 3);
  ttf_destroy_font(font);
  return 0;
}

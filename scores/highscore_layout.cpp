#include "scores/highscore_layout.h"

#include <allegro.h>

#include "ttf/ttf.h"

namespace highscore_layout {

int name_indent(const TrueTypeFont* font) { return ttf_text_length(font, "10.h"); }

int highscore_amber() { return makecol(255, 205, 4); }

int highscore_red() { return makecol(255, 0, 0); }

}  // namespace highscore_layout

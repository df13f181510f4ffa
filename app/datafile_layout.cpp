/*
 * Tests a name against the full set of pictures, rebuilding the numbered snake names on each call.
 */
#include "app/datafile_layout.h"

#include <allegro.h>

#include <cstdio>

#include "game/board.h"

bool is_picture_name(const char* name) {
  for (const char* prefix : kSnakePrefixes) {
    for (int frame = 1; frame <= kSnakeFrames; ++frame) {
      char picture[32];
      // Prefix "BramUp00" with frame 1 gives "BramUp001".
      std::snprintf(picture, sizeof picture, "%s%d", prefix, frame);
      if (ustricmp(name, picture) == 0) return true;
    }
  }
  for (const char* picture : kOtherPictures)
    if (ustricmp(name, picture) == 0) return true;
  return false;
}

// Draws every picture of the data file, loaded and fitted the way the game loads them, onto one sheet.
// Usage: contact_sheet [DATA_FILE [OUT.bmp]]  (defaults Data/bram.dat and contact_sheet.bmp; .pcx/.tga too)
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "build_settings.h"

namespace {

constexpr int kCell = 20;
constexpr int kZoom = 4;
// Four headings of five frames fill slots 0 to 19, and the four objects follow from kBottleSlot
// on.
constexpr int kSlotCount = 24;
constexpr int kBottleSlot = 20;
constexpr int kWallSlot = 21;
constexpr int kBenchSlot = 22;
constexpr int kTreeSlot = 23;
constexpr int kWallEntry = 4;
constexpr int kSheetWidth = 720;
constexpr int kSheetHeight = 900;
constexpr int kMargin = 10;
// The order fixes the slot numbers, heading * 5 + frame, and has to match the letters "RLUD" in
// draw_board_sample. The words are also part of the picture names in the data file.
const char* const kHeadings[] = {"Right", "Left", "Up", "Down"};

// Owns everything it points to. The wall slot is a separate copy, because the original bitmap
// belongs to `data` and goes away with it.
struct Pictures {
  BITMAP* slots[kSlotCount] = {};
  BITMAP* logo = nullptr;
  DATAFILE* data = nullptr;
};

// Skips null entries, so it also cleans up after a load that stopped halfway. The pointers are not
// reset, so it may run only once per Pictures.
void release(Pictures* pictures) {
  for (BITMAP* slot : pictures->slots) {
    if (slot) destroy_bitmap(slot);
  }
  if (pictures->logo) destroy_bitmap(pictures->logo);
  if (pictures->data) unload_datafile(pictures->data);
}

// ---- Loading, as the game does it --------------------------------------------

// A new w x h bitmap cleared to 0 with the source stretched in, mask colour left out.
BITMAP* fitted_copy(BITMAP* source, int w, int h) {
  BITMAP* copy = create_bitmap(w, h);
  if (copy) {
    // Needed before stretch_sprite, which skips mask-coloured pixels: what it skips keeps the
    // value already there, and a new bitmap's content is undefined.
    clear_bitmap(copy);
    stretch_sprite(copy, source, 0, 0, w, h);
  }
  return copy;
}

BITMAP* load_named(const std::string& data_file, const std::string& name) {
  // Allegro opens an object inside a data file by the form "file#object", for example
  // "Data/bram.dat#Logo".
  std::string path = data_file + "#" + name;
  BITMAP* picture = load_tga(path.c_str(), nullptr);
  if (!picture) std::fprintf(stderr, "contact_sheet: %s not loaded\n", path.c_str());
  return picture;
}

BITMAP* load_fitted(const std::string& data_file, const std::string& name, int w, int h) {
  BITMAP* source = load_named(data_file, name);
  if (!source) return nullptr;
  BITMAP* copy = fitted_copy(source, w, h);
  destroy_bitmap(source);
  return copy;
}

bool load_pictures(const std::string& data_file, Pictures* pictures) {
  // Has to come before the first file is opened, because Allegro applies the password to files
  // opened after this call.
  packfile_password(kDataPassword);
  DATAFILE* data = load_datafile(data_file.c_str());
  // Stored before the checks below, so that release can unload the file even when this function
  // fails.
  pictures->data = data;
  if (!data) {
    std::fprintf(stderr, "contact_sheet: %s not loaded\n", data_file.c_str());
    return false;
  }
  // The entry's data is an untyped pointer that is cast to BITMAP further down, which is valid
  // only for this type.
  if (data[kWallEntry].type != DAT_BITMAP) {
    std::fprintf(stderr, "contact_sheet: %s has no wall bitmap at entry %d\n", data_file.c_str(), kWallEntry);
    return false;
  }
  bool ok = true;
  for (int frame = 1; frame <= 5; ++frame) {
    for (int heading = 0; heading < 4; ++heading) {
      char name[32];
      std::snprintf(name, sizeof name, "Bram%s%03d", kHeadings[heading], frame);
      // Frames are named from 1 but stored from 0: "BramLeft003" has heading 1 and frame 3 and
      // goes to slot 1 * 5 + 3 - 1 = 7.
      BITMAP*& slot = pictures->slots[heading * 5 + frame - 1];
      slot = load_fitted(data_file, name, kCell, kCell);
      // The load runs before the test, so one missing picture does not stop the others from being
      // tried, and each failure gets its own message.
      ok = ok && slot;
    }
  }
  pictures->slots[kBottleSlot] = load_fitted(data_file, "Butelka", kCell, kCell);
  pictures->slots[kWallSlot] = fitted_copy(static_cast<BITMAP*>(data[kWallEntry].dat), kCell, kCell);
  pictures->slots[kBenchSlot] = load_fitted(data_file, "Lavka", 2 * kCell, kCell);
  pictures->slots[kTreeSlot] = load_fitted(data_file, "Drzefo", 2 * kCell, 2 * kCell);
  pictures->logo = load_named(data_file, "Logo");
  for (int i = kBottleSlot; i < kSlotCount; ++i) ok = ok && pictures->slots[i];
  return ok && pictures->logo;
}

// ---- Drawing -------------------------------------------------------------------

// The slot as the game holds it (black where the picture was transparent), at 1x and enlarged.
void show_slot(BITMAP* sheet, BITMAP* slot, int x, int y, int zoomed_x) {
  // blit copies mask-coloured pixels as well, unlike draw_sprite, so the sheet shows exactly what
  // the slot contains.
  blit(slot, sheet, 0, 0, x, y, slot->w, slot->h);
  stretch_blit(slot, sheet, 0, 0, slot->w, slot->h, zoomed_x, y, slot->w * kZoom, slot->h * kZoom);
}

void label(BITMAP* sheet, const char* text, int x, int y) {
  textout_ex(sheet, font, text, x, y, makecol(230, 230, 230), -1);
}

int draw_snake_frames(BITMAP* sheet, const Pictures& pictures, int top) {
  for (int heading = 0; heading < 4; ++heading) {
    // Each heading takes 20 * 4 + 10 = 90 pixels, so four of them move `top` down by 360, which is
    // the value returned to compose.
    int y = top + heading * (kCell * kZoom + 10);
    label(sheet, kHeadings[heading], kMargin, y + 6);
    for (int frame = 0; frame < 5; ++frame) {
      BITMAP* slot = pictures.slots[heading * 5 + frame];
      show_slot(sheet, slot, 60 + frame * 24, y, 200 + frame * (kCell * kZoom + 4));
    }
  }
  return top + 4 * (kCell * kZoom + 10);
}

// The pause screen's blue snake icon: green-dominant pixels turn blue.
BITMAP* pause_icon(BITMAP* snake) {
  BITMAP* icon = create_bitmap(snake->w, snake->h);
  for (int y = 0; y < snake->h; ++y) {
    for (int x = 0; x < snake->w; ++x) {
      int c = getpixel(snake, x, y);
      int r = getr(c), g = getg(c), b = getb(c);
      // The channels swap places: a green of (40, 200, 60) becomes (60, 40, 205). Pixels where
      // green only ties with another channel keep their colour, so black stays black.
      putpixel(icon, x, y, (g > b && g > r) ? makecol(b, r, g + 5) : c);
    }
  }
  return icon;
}

int draw_objects(BITMAP* sheet, const Pictures& pictures, int top) {
  label(sheet, "Butelka", kMargin, top);
  show_slot(sheet, pictures.slots[kBottleSlot], kMargin, top + 12, 40);
  label(sheet, "Wall", 130, top);
  show_slot(sheet, pictures.slots[kWallSlot], 130, top + 12, 160);
  label(sheet, "Lavka", 250, top);
  show_slot(sheet, pictures.slots[kBenchSlot], 250, top + 12, 300);
  label(sheet, "Drzefo", 470, top);
  show_slot(sheet, pictures.slots[kTreeSlot], 470, top + 12, 520);
  BITMAP* icon = pause_icon(pictures.slots[0]);
  label(sheet, "Pause icon", kMargin, top + 100);
  show_slot(sheet, icon, kMargin, top + 112, 40);
  destroy_bitmap(icon);
  // Makes room for the tallest picture, the tree at 2 * 20 * 4 = 160 pixels. The enlarged pause
  // icon reaches 10 pixels lower and uses part of the gap of 40 that compose leaves before the
  // board.
  return top + 12 + 2 * kCell * kZoom + 10;
}

// A corner of a board, drawn with draw_sprite on black as the game draws it.
void draw_board_sample(BITMAP* sheet, const Pictures& pictures, int top) {
  const int columns = 28, rows = 7;
  BITMAP* board = create_bitmap(columns * kCell, rows * kCell);
  clear_bitmap(board);
  for (int x = 0; x < columns; ++x) {
    draw_sprite(board, pictures.slots[kWallSlot], x * kCell, 0);
    draw_sprite(board, pictures.slots[kWallSlot], x * kCell, (rows - 1) * kCell);
  }
  // Starts at 1 and stops before the last row, since the loop above has already drawn the corners.
  for (int y = 1; y < rows - 1; ++y) {
    draw_sprite(board, pictures.slots[kWallSlot], 0, y * kCell);
    draw_sprite(board, pictures.slots[kWallSlot], (columns - 1) * kCell, y * kCell);
  }
  // The snake's cells from tail to head, each with the heading it moves in.
  const char* path = "RRRRRRRDDRRRRUUU";
  // The path starts at cell (2, 2), runs right to column 9, down to row 4, right to column 13 and
  // up again. The last cell drawn is (13, 2), which stays inside the walls.
  int x = 2, y = 2, frame = 0;
  const char* moves = "RLUD";
  for (const char* step = path; *step; ++step, ++frame) {
    // The position in "RLUD" is the heading index into the slots: 'U' gives 2, so its frames start
    // at slot 10.
    int heading = static_cast<int>(std::string(moves).find(*step));
    // Drawn before the position moves on, so each cell shows the heading in which it is left. The
    // frames repeat after five cells.
    draw_sprite(board, pictures.slots[heading * 5 + frame % 5], x * kCell, y * kCell);
    x += (*step == 'R') - (*step == 'L');
    y += (*step == 'D') - (*step == 'U');
  }
  draw_sprite(board, pictures.slots[kBottleSlot], 14 * kCell, 3 * kCell);
  draw_sprite(board, pictures.slots[kTreeSlot], 18 * kCell, 2 * kCell);
  draw_sprite(board, pictures.slots[kBenchSlot], 22 * kCell, 4 * kCell);
  blit(board, sheet, 0, 0, kMargin, top, board->w, board->h);
  destroy_bitmap(board);
}

void draw_logo(BITMAP* sheet, BITMAP* logo, int top) {
  // The band is black over the full width, so the parts of the logo that draw_sprite leaves out
  // show black and not the grey of the sheet.
  rectfill(sheet, 0, top, kSheetWidth - 1, top + logo->h + 2 * kMargin, 0);
  draw_sprite(sheet, logo, kSheetWidth / 2 - logo->w / 2, top + kMargin);
}

// Each section returns where the next may start: the frames begin at 10, the objects at 370, and
// `y` ends at 552. That puts the board at 592 and the logo band at 742 on a sheet 900 high. The
// caller destroys the sheet.
BITMAP* compose(const Pictures& pictures) {
  BITMAP* sheet = create_bitmap(kSheetWidth, kSheetHeight);
  clear_to_color(sheet, makecol(70, 70, 82));
  int y = draw_snake_frames(sheet, pictures, kMargin);
  y = draw_objects(sheet, pictures, y);
  draw_board_sample(sheet, pictures, y + 40);
  draw_logo(sheet, pictures.logo, y + 40 + 7 * kCell + kMargin);
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data_file = argc > 1 ? argv[1] : "Data/bram.dat";
  std::string out_file = argc > 2 ? argv[2] : "contact_sheet.bmp";
  // SYSTEM_NONE starts Allegro without a window or display, which is enough for memory bitmaps and
  // files.
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
  // Must be set before loading, as Allegro converts loaded pictures to this depth and
  // create_bitmap uses it for new ones.
  set_color_depth(16);
  Pictures pictures;
  if (!load_pictures(data_file, &pictures)) {
    release(&pictures);
    return 1;
  }
  // The game never removes the password; the sheet itself must not be written with it.
  packfile_password(nullptr);
  BITMAP* sheet = compose(pictures);
  // The result is kept so that the bitmaps are released on both outcomes before success or failure
  // is reported.
  int saved = save_bitmap(out_file.c_str(), sheet, nullptr);
  destroy_bitmap(sheet);
  release(&pictures);
  if (saved != 0) {
    std::fprintf(stderr, "contact_sheet: could not write %s\n", out_file.c_str());
    return 1;
  }
  std::printf("%s written\n", out_file.c_str());
  return 0;
}
END_OF_MAIN()

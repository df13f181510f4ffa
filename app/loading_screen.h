// The "Loading" screen shown while the data file is read.
#pragma once

struct BITMAP;

// The word "Loading" stretched to 400 x 70 at (120, 205) in amber and the
// version line in green at the bottom right, drawn onto `target`.
void draw_loading_screen(BITMAP* target);

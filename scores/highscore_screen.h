// The "Highscores" row of the main menu: the table on a full screen until
// SPACE. The drawing itself is HighScoreTable::show.
#pragma once

// Loads the file, shows the table without a new entry, drops every key but
// SPACE, then clears `screen`. Always MENU_REDRAW.
int show_highscores();

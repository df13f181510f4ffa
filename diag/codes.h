// The named integer codes shared by the whole game: results, states,
// directions, cell kinds and sound-slot numbers. The values are stored in the
// board's cells and in the log, so they never change.
#pragma once

// High-score file results.
constexpr int HS_FILE_NOT_FOUND = 11;
constexpr int HS_FILE_BAD_FORMAT = 21;
constexpr int HS_FILE_OK = 31;

// Menu results and drawing modes.
constexpr int MENU_OK = 10;
constexpr int MENU_QUIT = 20;
constexpr int MENU_REDRAW = 30;
constexpr int MENU_CLEAN = 40;
constexpr int MENU_EDIT = 50;

// Menu item states; the board's run state (running / paused).
constexpr int ENABLED = 16;
constexpr int DISABLED = 17;

// Headings.
constexpr int RIGHT = 0;
constexpr int LEFT = 1;
constexpr int UP = 2;
constexpr int DOWN = 3;

// Cell kinds. NONE also means "no heading" in a cell's direction.
constexpr int SNAKE = 12;
constexpr int SNAKEHEAD = 22;
constexpr int BONUS = 42;
constexpr int WALL = 82;
constexpr int NONE = 92;
constexpr int TREE_HEAD = 102;
constexpr int TREE_BODY = 112;
constexpr int BENCH_HEAD = 122;
constexpr int BENCH_BODY = 132;

// Results of one steering or step call.
constexpr int GAME_OK = 777;
constexpr int GAME_QUIT = 666;

// Results of installing the game timer.
constexpr int TIMER_NOT_INSTALLED = 15;
constexpr int TIMER_INSTALLED_OK = 25;

// Sound-bank slots.
constexpr int SND_MAIN_THEME = 19;

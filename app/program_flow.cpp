#include "app/program_flow.h"

#include "app/replay_keeping.h"
#include "diag/codes.h"
#include "game/board.h"
#include "game/game_loop.h"
#include "platform/input_context.h"
#include "platform/key_filter.h"
#include "platform/key_wait.h"
#include "platform/window_events.h"
#include "scores/highscore_screen.h"
#include "ui/credits.h"

int play_new_game() {
  GameRun run = begin_game();
  const int timer_code = install_game_timer();
  {
    InputContextScope game(InputContext::kGame);
    play_game(run, timer_code, render_game_board);
  }
  remove_game_timer();  // the box and the table wait without a tick
  end_game_record(run);
  keep_last_game(last_game_record());
  InputContextScope press_space(InputContext::kPressSpace);  // the box, then the table
  if (!window_closing()) {
    show_game_over_box(game_board.score, main_menu.text_font);
    wait_for_space();
  }
  drop_keys();
  // A game whose window was closed before the name could be typed is
  // abandoned.
  if (!window_closing()) hand_score_to_table(game_board.score, last_game_record());
  return MENU_REDRAW;
}

void hand_score_to_table(int score, const Replay& game) {
  // From here on M is a letter when a name may be asked for: the name entry
  // may be a while coming (the table's lock held by another copy), and an M
  // typed meanwhile waits in the buffer as the name's first letter. It goes
  // back to the tune afterwards, a name typed or not.
  key_filter_typing_name(score > 0);
  // The merged save may have put the entry on another row than its place,
  // or pushed it out: the replay goes with the entry as typed.
  pass_to_highscores(score, [&game](const HighScoreEntry& entry) { keep_table_replays(game, entry); });
  key_filter_typing_name(false);
}

int show_highscores_row() {
  InputContextScope table(InputContext::kPressSpace);
  return show_highscores();
}

int show_credits_row() { return show_credits(main_menu.text_font); }

void change_game_speed(int step) { game_board.change_speed(step); }

void flip_obstacles(int) { game_board.obstacles = game_board.obstacles == 0 ? 1 : 0; }

MenuBindings program_menu_bindings() {
  MenuBindings bindings;
  bindings.new_game = play_new_game;
  bindings.highscores = show_highscores_row;
  bindings.credits = show_credits_row;
  bindings.change_speed = change_game_speed;
  bindings.flip_obstacles = flip_obstacles;
  bindings.shown.speed = &game_board.speed;
  bindings.shown.obstacles = &game_board.obstacles;
  bindings.shown.widest_speed = kMaxSpeed;
  return bindings;
}

void run_program_menus() {
  input_context_set(InputContext::kMenu);
  setup_menus(program_menu_bindings());
  run_main_menu();
}

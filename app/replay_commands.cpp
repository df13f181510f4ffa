#include "app/replay_commands.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "app/replay_keeping.h"
#include "diag/codes.h"
#include "game/board.h"
#include "game/game_loop.h"
#include "game/replay_check.h"
#include "game/replay_file.h"
#include "game/replay_session.h"
#include "platform/input_context.h"
#include "platform/window_events.h"
#include "ttf/ttf.h"
#include "ui/menu.h"

namespace {

bool stopped_by_viewer = false;

// The viewer's keys, looked at after each drawing: Esc ends the show, P
// pauses it as P pauses a game; the rest are dropped.
void render_and_watch_keys() {
  render_game_board();
  while (keypressed()) {
    int scan_code = readkey() >> 8;
    if (scan_code == KEY_ESC) {
      stopped_by_viewer = true;
      replay_stop_early();
      return;
    }
    if (scan_code == KEY_P) game_board.pause();
  }
}

}  // namespace

int check_replay_command(const char* path) {
  Replay replay;
  const char* fault = replay_load(path, &replay);
  if (fault) {
    std::fprintf(stderr, "bramwick: %s: %s\n", path, fault);
    return 1;
  }
  // The table's file is read through the library's packfile layer, which
  // needs the library but no display.
  install_allegro(SYSTEM_NONE, &errno, std::atexit);
  ReplayCheck check = check_replay(replay);
  std::printf("score: %d\nsteps: %d\n", check.score, check.steps);
  bool locked = false;
  if (!check.fault && is_table_replay(path) && !table_holds(replay, &locked)) {
    if (locked) {
      std::fprintf(stderr, "bramwick: %s: the high-score table was locked by another copy of the game\n",
                   path);
      return 1;
    }
    check.fault = "no entry of the high-score table has its name and score";
  }
  if (check.fault) {
    std::fprintf(stderr, "bramwick: %s: inconsistent: %s\n", path, check.fault);
    return 1;
  }
  return 0;
}

bool read_replay_to_show(const char* path, Replay* out) {
  const char* fault = replay_load(path, out);
  if (fault) std::fprintf(stderr, "bramwick: %s: %s\n", path, fault);
  return fault == nullptr;
}

int show_replay(const Replay& replay) {
  // A game is always started from the menus, which leave the text layer on a
  // see-through background; the pause and the box are drawn alike only so.
  ttf_text_mode(-1);
  prepare_board_for(replay);
  replay_start_playing(&replay, true);
  GameRun run = begin_game();
  int timer_code = install_game_timer();
  {
    InputContextScope game(InputContext::kGame);
    play_game(run, timer_code, render_and_watch_keys);
  }
  remove_game_timer();  // the box waits without a tick
  InputContextScope box(InputContext::kPressSpace);
  if (!stopped_by_viewer && !window_closing()) {
    show_game_over_box(game_board.score, main_menu.text_font);
    wait_for_space();
  }
  replay_stop();
  return 0;
}

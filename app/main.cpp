// Program entry: start the library, read the options, set the screen up,
// load everything, then hand over to the main menu.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/command_line.h"
#include "app/hot_key_actions.h"
#include "app/loading_screen.h"
#include "app/program_flow.h"
#include "app/replay_commands.h"
#include "app/resources.h"
#include "app/usage.h"
#include "audio/sound_bank.h"
#include "diag/debug_log.h"
#include "game/board.h"
#include "platform/background_thread.h"
#include "platform/display.h"
#include "platform/display_loss.h"
#include "platform/gamepad.h"
#include "platform/library_takeover.h"
#include "platform/picture_size.h"
#include "platform/signals.h"
#include "platform/wake.h"
#include "platform/window_events.h"
#include "platform/window_identity.h"
#include "ttf/ttf.h"

namespace {

// The game draws at 16 bits. There is no accelerated driver to ask for a
// deeper 800x600 mode on this platform, so nothing is probed.
constexpr int kColourDepth = 16;

// Where the kernel puts its event devices, the pads among them.
constexpr const char* kPadFolder = "/dev/input";

// The ALSA driver's fragments: 2048 frames (46 ms at 44100 Hz), three to
// the card's buffer (139 ms of sound queued; the library's own 1024 by five
// queue 116 ms). Each fragment is one wake-up of the background thread, so
// the larger fragment halves them; the buffer is what a late pass may eat
// into before the card runs dry.
constexpr int kSoundFragmentFrames = 2048;
constexpr int kSoundFragments = 3;

// Installs the sound (or not) and has the background thread feed the ALSA
// driver at its fragments' own pace. Another driver is fed every 10 ms as
// before: how much it writes a pass is not known.
void start_sound(bool on) {
  // An override, not set_config_int: the library would write that into an
  // allegro.cfg beside the program at its exit.
  char settings[96];
  const int length =
      std::snprintf(settings, sizeof settings, "[sound]\nalsa_fragsize = %d\nalsa_numfrags = %d\n",
                    kSoundFragmentFrames, kSoundFragments);
  override_config_data(settings, length);
  background_thread_sound_starting(true);  // what the driver registers is the sound's
  sound_bank.set_enabled(on ? 1 : 0);      // before the graphics mode
  background_thread_sound_starting(false);
  override_config_file(nullptr);
  if (digi_driver == nullptr || digi_driver->id != DIGI_ALSA || digi_driver->buffer_size == nullptr) return;
  // One fragment ahead beyond the card's buffer: a card turns it away, and a
  // device that hands a fragment on only when the next one comes (ALSA's
  // file plugin) has a starting tune at once, as with the passes every 10 ms.
  background_thread_pace_sound(digi_driver->buffer_size(), get_mixer_frequency(), kSoundFragments);
}

// The library starts only on an X display; without one every later call of
// it would crash, and there is no window for a message box. It also fails
// when memory runs out, and says so only through errno.
void report_library_failure(int cause) {
  const char* display = std::getenv("DISPLAY");
  if (cause == ENOMEM)
    std::fputs("bramwick: out of memory while starting\n", stderr);
  else if (display == nullptr)
    std::fputs("bramwick: no X display: DISPLAY is not set\n", stderr);
  else if (*display == '\0')
    std::fputs("bramwick: no X display: DISPLAY is empty\n", stderr);
  else
    std::fprintf(stderr, "bramwick: cannot open the X display \"%s\"\n", display);
}

DisplayRequest display_request;  // from the command line, for initialize_game

}  // namespace

// Sets the display up and loads the resources; 0 on success, 1 on failure.
int initialize_game(int width, int height) {
  // The result is not needed: an engine that failed to start shows up when
  // the fonts fail to load.
  ttf_init();
  debug_log.write_line("Bramwick Debug File", -1);
  set_color_depth(kColourDepth);
  if (display_open(display_request, width, height) != 0) {
    debug_log.write_line("\nGRAPHICS:ERROR: Could not initialize graphics mode 640x480x16!", -1);
    return 1;
  }
  debug_log.write_line("GRAPHICS:Graphics mode initialization OK!", -1);
  // Without it the game is not paused when the focus goes: not worth failing for.
  install_focus_watch();
  draw_loading_screen(display_picture());
  display_present();
  game_board.back_buffer = create_bitmap(width, height);
  return load_resources();
}

namespace {

// Out of memory anywhere in start-up fails it as a missing piece does; the
// library's own calls report it by their results.
int start_game(int width, int height) {
  try {
    return initialize_game(width, height);
  } catch (const std::bad_alloc&) {
    debug_log.write_line("GAME:ERROR: Out of memory!", -1);
    return 1;
  }
}

}  // namespace

namespace {

constexpr int kGoOn = -1;

// What the program answers on the terminal before any library starts: help,
// the version, a missing file, the check of a replay (without the library's
// display and without the game's signal handling: a signal ends the check as
// it ends any command), and a replay to show that cannot be read, said
// before any window opens. An exit code, or kGoOn to start the game.
int answer_on_terminal(const CommandLine& options, Replay* replay) {
  if (options.help) {
    print_usage(stdout, player_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")));
    return 0;
  }
  if (options.version) {
    print_version(stdout);
    return 0;
  }
  if (options.missing_file) {
    std::fprintf(stderr, "bramwick: %s needs a FILE (bramwick --help shows the options)\n",
                 options.missing_file);
    return 1;
  }
  const char* start_folder = std::getenv("BRAMWICK_START_FOLDER");
  if (options.check_replay)
    return check_replay_command(file_from_start_folder(options.check_replay, start_folder).c_str());
  if (options.replay &&
      !read_replay_to_show(file_from_start_folder(options.replay, start_folder).c_str(), replay))
    return 1;
  return kGoOn;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine options = parse_command_line(argc, argv);
  Replay replay;
  const int answered = answer_on_terminal(options, &replay);
  if (answered != kGoOn) return answered;
  hold_quit_signals();        // until the game's handlers replace the library's
  name_window_for_desktop();  // before allegro_init, which makes the window
  install_display_loss_handler();
  library_takeover_install();  // before allegro_init, which starts the background thread
  // Registers the library's shut-down with the exit handlers.
  const int started = allegro_init();
  const int cause = errno;
  take_quit_signals();
  count_continues();  // a game tells a stop during a display switch from the switch
  catch_start_up_aborts();
  if (started != 0) {
    report_library_failure(cause);
    return 1;
  }
  set_window_title("Bramwick");
  install_close_button();    // a platform without one simply has no close button
  library_takeover_timer();  // before install_timer, which picks the driver
  install_timer();
  install_keyboard();
  // Without it the waiting screens poll instead of sleeping: slower to idle,
  // never wrong.
  wake_install();
  hot_key_actions_install();  // in front of the wake-up, which then hears the filtered key

  debug_log.set_enabled(options.debug ? 1 : 0);
  if (options.debug) debug_log.write_start_banner();
  // Only a session whose background thread is not the game's own says so.
  if (const char* takeover = library_takeover_check()) debug_log.write_line(takeover, -1);
  // Pads make keys, so the keyboard comes first; they are read on the
  // background thread, so its takeover is known first. No pad is no error.
  gamepad_start(kPadFolder, std::getenv("BRAMWICK_GAMEPAD"));
  start_sound(options.sound);
  display_request.window = options.window;
  display_request.scale = options.scale;

  if (start_game(kPictureWidth, kPictureHeight) != 0) {
    allegro_message("Failed to initialize Bramwick");
    debug_log.write_line("GAME:Failed to initialize Bramwick!!!", -1);
    return 1;
  }
  release_start_up_aborts();
  if (options.replay) return show_replay(replay);
  run_program_menus();
  return 0;
}
END_OF_MAIN()

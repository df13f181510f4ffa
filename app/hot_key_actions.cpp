/*
 * Hands the key filter two actions, the display switch and a tune toggle whose state lives in
 * sound_bank.
 */
#include "app/hot_key_actions.h"

#include "audio/sound_bank.h"
#include "diag/debug_log.h"
#include "platform/background_thread.h"
#include "platform/display_switch.h"
#include "platform/key_filter.h"

void turn_tune_over() {
  // The flip comes first: both calls below read the new state.
  sound_bank.set_silenced(!sound_bank.silenced());
  background_thread_pause_sound(sound_bank.silenced());
  debug_log.write_line(sound_bank.silenced() ? "SOUND:Tune silenced" : "SOUND:Tune playing again", -1);
}

void hot_key_actions_install() { key_filter_install(turn_tune_over, display_switch); }

// What the keys that mean the same on every screen do in this game: M
// silences the theme tune or brings it back, F11 and Alt+Enter switch
// between the full screen and a window. How such keys are told apart and
// kept from the screens is platform/key_filter's.
#pragma once

// Silences the tune, or brings it back where it stopped: a silenced tune
// costs what no sound costs (its voice stopped, the card no longer fed).
void turn_tune_over();

// Puts the key filter in front of the keyboard with these actions. Call
// after install_keyboard and wake_install.
void hot_key_actions_install();

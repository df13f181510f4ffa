// Which kind of screen the player is on, as the screen's owner says: what a
// pad's buttons mean depends on it (platform/pad_mapping). A value any
// thread may read; the main thread sets it around each screen.
#pragma once

enum class InputContext {
  kMenu,        // the menus, their option editors and the credits
  kGame,        // a running or paused game
  kPressSpace,  // the game-over box and the high-score table, closed by Space
  kNameEntry,   // a name typed into the high-score table
};

// The screen now shown; kMenu until a screen says otherwise.
InputContext input_context();

// Says which screen is shown from now on.
void input_context_set(InputContext context);

// A screen's context for as long as the scope lasts, the one before it again
// afterwards.
class InputContextScope {
 public:
  explicit InputContextScope(InputContext context);
  ~InputContextScope();
  InputContextScope(const InputContextScope&) = delete;
  InputContextScope& operator=(const InputContextScope&) = delete;

 private:
  InputContext before_;
};

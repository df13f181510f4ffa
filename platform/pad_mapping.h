// What a gamepad's events mean as keys: the buttons by the screen shown,
// the D-pad and the left stick as arrow keys, and a held direction's repeat
// in the menus. Plain state with no device and no library call, so tests
// feed it events and a clock. Keys are the library's ((scancode << 8) |
// character), ready for simulate_keypress.
#pragma once

#include <vector>

#include "platform/input_context.h"
#include "platform/pad_keys.h"

// The buttons that mean something, by the kernel's standard gamepad layout.
enum class PadButton { kA, kB, kStart, kSelect };

// The key `button` is on a screen of `context`; kNone when it is none there.
// A is Enter in the menus and name entry, Space on the box and table and
// nothing in a game; B is Esc everywhere; Start is P in a game and as A
// elsewhere; Select is M (the tune) except in name entry.
PadKey pad_button_key(PadButton button, InputContext context);

// A held direction repeats like a held key: first after this long, then
// this often (the library's own key repeat: 250 ms and 33 ms).
constexpr long kPadRepeatDelayMs = 250;
constexpr long kPadRepeatPeriodMs = 33;

// The left stick counts as pushed beyond this share of its way from the
// centre, and as let go again below the smaller share.
constexpr double kStickPushShare = 0.5;
constexpr double kStickLetGoShare = 0.4;

class PadMapper {
 public:
  PadMapper();

  // The range an axis (ABS_X or ABS_Y) reports, as the device says; the
  // standard -32768..32767 until told. Other axes are not read.
  void set_axis_range(int axis, int minimum, int maximum);

  // One input_event's type, code and value, taken at `now_ms` on a screen of
  // `context`; the keys it makes are appended to `keys`.
  void take_event(int type, int code, int value, InputContext context, long now_ms, std::vector<int>* keys);

  // The repeats of a held direction due by `now_ms`, appended to `keys`:
  // only in the menus. A pass that came late gives one key, not a burst.
  void take_time(InputContext context, long now_ms, std::vector<int>* keys);

  // Milliseconds from `now_ms` until take_time has a key to give on a
  // screen of `context`; -1 when none will come without another event.
  long due_in_ms(InputContext context, long now_ms) const;

 private:
  enum Direction { kUp, kDown, kLeft, kRight, kDirections };
  struct Axis {
    int minimum;
    int maximum;
    int pushed;  // -1 towards the minimum, 1 towards the maximum, 0 within
  };

  bool held(int direction) const;
  void take_button(int code, int value, InputContext context, std::vector<int>* keys);
  void take_axis(int code, int value);
  void press_new_directions(const bool before[kDirections], long now_ms, std::vector<int>* keys);

  int hat_x_ = 0;
  int hat_y_ = 0;
  bool dpad_[kDirections] = {};
  Axis stick_x_;
  Axis stick_y_;
  int repeating_ = -1;  // the direction that repeats, or -1
  long next_repeat_ms_ = 0;
};

/*
 * Turns kernel input events into the library's key codes. The D-pad's buttons, the hat and the
 * stick feed one held-or-not answer per direction: take_event notes the answers, applies the
 * event, and gives an arrow key for each direction that became held, while other buttons give
 * their key at once. take_time adds the repeats by the clock. Events must come in order, as each
 * is judged against the state the last one left.
 */
#include "platform/pad_mapping.h"

#include <linux/input-event-codes.h>

#include "platform/pad_keys.h"

namespace {

// Indexed by PadMapper's Direction, so both must keep the same order.
constexpr PadKey kArrowKeys[] = {PadKey::kUp, PadKey::kDown, PadKey::kLeft, PadKey::kRight};

constexpr int kStandardMinimum = -32768;
constexpr int kStandardMaximum = 32767;

// Where a value stands on its axis: -1, 0 or 1, with `was` deciding between
// the two shares (a stick resting near the edge of a share does not flicker).
int push_of(int value, int minimum, int maximum, int was) {
  const double centre = (static_cast<double>(minimum) + maximum) / 2;
  const double half = (static_cast<double>(maximum) - minimum) / 2;
  // Keeps the division below from a zero span.
  if (half <= 0) return 0;
  const double share = (value - centre) / half;
  // With the standard range the centre is -0.5 and half is 32767.5. From rest, 16384 (share just
  // over 0.5) pushes; 14000 (0.43) then still holds, and 13000 (0.397) lets go. Crossing over
  // needs the full push share: after 1, a value of -14000 gives 0, not -1.
  const double needed = was != 0 ? kStickLetGoShare : kStickPushShare;
  if (share >= needed && (was >= 0 || share >= kStickPushShare)) return 1;
  if (share <= -needed && (was <= 0 || share <= -kStickPushShare)) return -1;
  return 0;
}

}  // namespace

PadKey pad_button_key(PadButton button, InputContext context) {
  switch (button) {
    case PadButton::kB:
      return PadKey::kEscape;
    case PadButton::kSelect:
      return context == InputContext::kNameEntry ? PadKey::kNone : PadKey::kTune;
    case PadButton::kStart:
      if (context == InputContext::kGame) return PadKey::kPause;
      [[fallthrough]];
    case PadButton::kA:
      switch (context) {
        case InputContext::kMenu:
        case InputContext::kNameEntry:
          return PadKey::kEnter;
        case InputContext::kPressSpace:
          return PadKey::kSpace;
        case InputContext::kGame:
          return PadKey::kNone;
      }
  }
  return PadKey::kNone;
}

PadMapper::PadMapper()
    : stick_x_{kStandardMinimum, kStandardMaximum, 0}, stick_y_{kStandardMinimum, kStandardMaximum, 0} {}

void PadMapper::set_axis_range(int axis, int minimum, int maximum) {
  Axis* which = axis == ABS_X ? &stick_x_ : axis == ABS_Y ? &stick_y_ : nullptr;
  // An empty or reversed range is ignored and the one before it stays.
  if (which == nullptr || minimum >= maximum) return;
  which->minimum = minimum;
  which->maximum = maximum;
}

// Letting go of one source does not end a direction that another still holds.
bool PadMapper::held(int direction) const {
  switch (direction) {
    case kUp:
      return dpad_[kUp] || hat_y_ < 0 || stick_y_.pushed < 0;
    case kDown:
      return dpad_[kDown] || hat_y_ > 0 || stick_y_.pushed > 0;
    case kLeft:
      return dpad_[kLeft] || hat_x_ < 0 || stick_x_.pushed < 0;
    default:
      return dpad_[kRight] || hat_x_ > 0 || stick_x_.pushed > 0;
  }
}

void PadMapper::take_button(int code, int value, InputContext context, std::vector<int>* keys) {
  const bool pressed = value == 1;  // 2 is the kernel's own repeat: a pad's buttons do not repeat
  switch (code) {
    case BTN_DPAD_UP:
      // The kernel's repeat value 2 counts as held too, so it cannot release the direction.
      dpad_[kUp] = value != 0;
      return;
    case BTN_DPAD_DOWN:
      dpad_[kDown] = value != 0;
      return;
    case BTN_DPAD_LEFT:
      dpad_[kLeft] = value != 0;
      return;
    case BTN_DPAD_RIGHT:
      dpad_[kRight] = value != 0;
      return;
    default:
      break;
  }
  if (!pressed) return;
  PadKey key = PadKey::kNone;
  if (code == BTN_SOUTH) key = pad_button_key(PadButton::kA, context);
  if (code == BTN_EAST) key = pad_button_key(PadButton::kB, context);
  if (code == BTN_START) key = pad_button_key(PadButton::kStart, context);
  if (code == BTN_SELECT) key = pad_button_key(PadButton::kSelect, context);
  if (key != PadKey::kNone) keys->push_back(pad_key_code(key));
}

void PadMapper::take_axis(int code, int value) {
  auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  if (code == ABS_HAT0X) hat_x_ = sign(value);
  if (code == ABS_HAT0Y) hat_y_ = sign(value);
  if (code == ABS_X) stick_x_.pushed = push_of(value, stick_x_.minimum, stick_x_.maximum, stick_x_.pushed);
  if (code == ABS_Y) stick_y_.pushed = push_of(value, stick_y_.minimum, stick_y_.maximum, stick_y_.pushed);
}

void PadMapper::press_new_directions(const bool before[kDirections], long now_ms, std::vector<int>* keys) {
  for (int direction = 0; direction < kDirections; ++direction) {
    // A stick pushed the way the D-pad already points gives no second key.
    if (before[direction] || !held(direction)) continue;
    keys->push_back(pad_key_code(kArrowKeys[direction]));
    repeating_ = direction;  // the latest pressed repeats, as on a keyboard
    next_repeat_ms_ = now_ms + kPadRepeatDelayMs;
  }
  // Another direction still held does not take over the repeat; it must be pressed anew.
  if (repeating_ >= 0 && !held(repeating_)) repeating_ = -1;
}

void PadMapper::take_event(int type, int code, int value, InputContext context, long now_ms,
                           std::vector<int>* keys) {
  if (type != EV_KEY && type != EV_ABS) return;
  // Taken before the event changes anything, or no press would look new.
  bool before[kDirections];
  for (int direction = 0; direction < kDirections; ++direction) before[direction] = held(direction);
  if (type == EV_KEY) take_button(code, value, context, keys);
  if (type == EV_ABS) take_axis(code, value);
  press_new_directions(before, now_ms, keys);
}

void PadMapper::take_time(InputContext context, long now_ms, std::vector<int>* keys) {
  // Zero also means that repeating_ is a real direction, so it can index the table below.
  if (due_in_ms(context, now_ms) != 0) return;
  keys->push_back(pad_key_code(kArrowKeys[repeating_]));
  next_repeat_ms_ += kPadRepeatPeriodMs;
  // A repeat due at 1000 and served at 1010 sets the next to 1033, keeping the beat. Served at
  // 1100, 1033 is already past, so the next is 1133 and the missed ones are dropped.
  if (next_repeat_ms_ <= now_ms) next_repeat_ms_ = now_ms + kPadRepeatPeriodMs;
}

long PadMapper::due_in_ms(InputContext context, long now_ms) const {
  // Outside the menus the held direction is remembered, so it repeats again if still held on
  // return.
  if (repeating_ < 0 || context != InputContext::kMenu) return -1;
  return next_repeat_ms_ > now_ms ? next_repeat_ms_ - now_ms : 0;
}

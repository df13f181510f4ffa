// A pad's events as keys: each button on each screen, the D-pad and the
// stick as arrows (the stick with its hysteresis), and a held direction's
// repeat in the menus only.
#include "platform/pad_mapping.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <vector>

namespace {

const int kEnter = pad_key_code(PadKey::kEnter), kSpace = pad_key_code(PadKey::kSpace);
const int kEscape = pad_key_code(PadKey::kEscape), kP = pad_key_code(PadKey::kPause);
const int kM = pad_key_code(PadKey::kTune), kUp = pad_key_code(PadKey::kUp);
const int kDown = pad_key_code(PadKey::kDown), kLeft = pad_key_code(PadKey::kLeft);
const int kRight = pad_key_code(PadKey::kRight);

using Keys = std::vector<int>;
constexpr InputContext kMenu = InputContext::kMenu;
constexpr InputContext kGame = InputContext::kGame;
constexpr InputContext kSpaceScreen = InputContext::kPressSpace;
constexpr InputContext kName = InputContext::kNameEntry;

struct ButtonCase {
  int code;  // the kernel's button
  InputContext context;
  int key;  // 0: none
};

class PadButtons : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(PadButtons, MakeTheScreensKey) {
  const ButtonCase& c = GetParam();
  PadMapper pad;
  Keys keys;
  pad.take_event(EV_KEY, c.code, 1, c.context, 0, &keys);
  pad.take_event(EV_KEY, c.code, 0, c.context, 10, &keys);  // the release makes nothing
  EXPECT_EQ(keys, c.key ? Keys{c.key} : Keys{});
}

INSTANTIATE_TEST_SUITE_P(
    EachButtonOnEachScreen, PadButtons,
    ::testing::Values(ButtonCase{BTN_SOUTH, kMenu, kEnter}, ButtonCase{BTN_SOUTH, kGame, 0},
                      ButtonCase{BTN_SOUTH, kSpaceScreen, kSpace}, ButtonCase{BTN_SOUTH, kName, kEnter},
                      ButtonCase{BTN_EAST, kMenu, kEscape}, ButtonCase{BTN_EAST, kGame, kEscape},
                      ButtonCase{BTN_EAST, kSpaceScreen, kEscape}, ButtonCase{BTN_EAST, kName, kEscape},
                      ButtonCase{BTN_START, kMenu, kEnter}, ButtonCase{BTN_START, kGame, kP},
                      ButtonCase{BTN_START, kSpaceScreen, kSpace}, ButtonCase{BTN_START, kName, kEnter},
                      ButtonCase{BTN_SELECT, kMenu, kM}, ButtonCase{BTN_SELECT, kGame, kM},
                      ButtonCase{BTN_SELECT, kSpaceScreen, kM}, ButtonCase{BTN_SELECT, kName, 0},
                      ButtonCase{BTN_NORTH, kMenu, 0}, ButtonCase{BTN_WEST, kGame, 0}));

TEST(PadButton, TheKernelsOwnRepeatOfAButtonMakesNoKey) {
  PadMapper pad;
  Keys keys;
  pad.take_event(EV_KEY, BTN_SOUTH, 1, kMenu, 0, &keys);
  pad.take_event(EV_KEY, BTN_SOUTH, 2, kMenu, 300, &keys);
  EXPECT_EQ(keys, Keys{kEnter});
}

struct DirectionCase {
  int type;
  int code;
  int value;
  int key;
};

class PadDirections : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(PadDirections, AreArrowKeysOnEveryScreen) {
  const DirectionCase& c = GetParam();
  for (InputContext context : {kMenu, kGame, kSpaceScreen, kName}) {
    PadMapper pad;
    Keys keys;
    pad.take_event(c.type, c.code, c.value, context, 0, &keys);
    EXPECT_EQ(keys, Keys{c.key}) << "screen " << static_cast<int>(context);
  }
}

INSTANTIATE_TEST_SUITE_P(
    HatButtonsAndStick, PadDirections,
    ::testing::Values(
        DirectionCase{EV_ABS, ABS_HAT0Y, -1, kUp}, DirectionCase{EV_ABS, ABS_HAT0Y, 1, kDown},
        DirectionCase{EV_ABS, ABS_HAT0X, -1, kLeft}, DirectionCase{EV_ABS, ABS_HAT0X, 1, kRight},
        DirectionCase{EV_KEY, BTN_DPAD_UP, 1, kUp}, DirectionCase{EV_KEY, BTN_DPAD_DOWN, 1, kDown},
        DirectionCase{EV_KEY, BTN_DPAD_LEFT, 1, kLeft}, DirectionCase{EV_KEY, BTN_DPAD_RIGHT, 1, kRight},
        DirectionCase{EV_ABS, ABS_Y, -20000, kUp}, DirectionCase{EV_ABS, ABS_Y, 20000, kDown},
        DirectionCase{EV_ABS, ABS_X, -20000, kLeft}, DirectionCase{EV_ABS, ABS_X, 32767, kRight}));

// The stick on a 0..255 axis (centre 127.5, half way 63.75 from it): each
// value in turn, and the keys so far after it.
struct StickStep {
  int value;
  int keys_so_far;
};

TEST(PadStick, PushedPastHalfWayWithHysteresis) {
  PadMapper pad;
  pad.set_axis_range(ABS_X, 0, 255);
  const StickStep steps[] = {
      {180, 0},  // short of half way (63.75 beyond 127.5 is 191.25)
      {192, 1},  // past it: Right
      {200, 1},  // still pushed
      {180, 1},  // back under half way but above the let-go share (4/10 of the way, 178.5): still held
      {192, 1},  // so no second key
      {170, 1},  // let go
      {192, 2},  // pushed again: a second Right
      {60, 3},   // straight over to the other side: Left
      {75, 3},   // within the let-go share of the left side (76.5)
      {100, 3},  // let go
  };
  Keys keys;
  for (const StickStep& step : steps) {
    pad.take_event(EV_ABS, ABS_X, step.value, kGame, 0, &keys);
    EXPECT_EQ(static_cast<int>(keys.size()), step.keys_so_far) << "at " << step.value;
  }
  EXPECT_EQ(keys, (Keys{kRight, kRight, kLeft}));
}

TEST(PadStick, AndTheHatTogetherMakeOneKey) {
  PadMapper pad;
  Keys keys;
  pad.take_event(EV_ABS, ABS_HAT0Y, -1, kGame, 0, &keys);
  pad.take_event(EV_ABS, ABS_Y, -30000, kGame, 5, &keys);  // the same direction, already held
  pad.take_event(EV_ABS, ABS_HAT0Y, 0, kGame, 10, &keys);
  pad.take_event(EV_ABS, ABS_Y, 0, kGame, 15, &keys);
  pad.take_event(EV_ABS, ABS_HAT0Y, -1, kGame, 20, &keys);
  EXPECT_EQ(keys, (Keys{kUp, kUp}));
}

// Held Down on the D-pad from 0 ms, the clock looked at every `at`: the
// keys so far.
TEST(PadRepeat, AHeldDirectionRepeatsInTheMenusAsAHeldKey) {
  PadMapper pad;
  Keys keys;
  pad.take_event(EV_ABS, ABS_HAT0Y, 1, kMenu, 0, &keys);
  EXPECT_EQ(pad.due_in_ms(kMenu, 0), kPadRepeatDelayMs);
  const StickStep looks[] = {
      {100, 1},
      {kPadRepeatDelayMs - 1, 1},
      {kPadRepeatDelayMs, 2},
      {kPadRepeatDelayMs + kPadRepeatPeriodMs - 1, 2},
      {kPadRepeatDelayMs + kPadRepeatPeriodMs, 3},
      {kPadRepeatDelayMs + 2 * kPadRepeatPeriodMs, 4},
  };
  for (const StickStep& look : looks) {
    pad.take_time(kMenu, look.value, &keys);
    EXPECT_EQ(static_cast<int>(keys.size()), look.keys_so_far) << "at " << look.value << " ms";
  }
  EXPECT_EQ(keys, Keys(4, kDown));
  EXPECT_EQ(pad.due_in_ms(kMenu, kPadRepeatDelayMs + 2 * kPadRepeatPeriodMs), kPadRepeatPeriodMs);

  // A late look gives one key, not the missed ones.
  pad.take_time(kMenu, 5000, &keys);
  EXPECT_EQ(keys.size(), 5u);
  EXPECT_EQ(pad.due_in_ms(kMenu, 5000), kPadRepeatPeriodMs);

  // Let go: no more repeats, and no timer to wake for.
  pad.take_event(EV_ABS, ABS_HAT0Y, 0, kMenu, 5010, &keys);
  EXPECT_EQ(pad.due_in_ms(kMenu, 5010), -1);
  pad.take_time(kMenu, 9000, &keys);
  EXPECT_EQ(keys.size(), 5u);
}

TEST(PadRepeat, InAGameOnePressIsOneKey) {
  for (InputContext context : {kGame, kSpaceScreen, kName}) {
    PadMapper pad;
    Keys keys;
    pad.take_event(EV_KEY, BTN_DPAD_LEFT, 1, context, 0, &keys);
    EXPECT_EQ(pad.due_in_ms(context, 0), -1);
    for (long at = 0; at < 2000; at += 10) pad.take_time(context, at, &keys);
    EXPECT_EQ(keys, Keys{kLeft}) << "screen " << static_cast<int>(context);
  }
}

TEST(PadRepeat, TheLatestDirectionRepeatsAndStopsWhenLetGo) {
  PadMapper pad;
  Keys keys;
  pad.take_event(EV_KEY, BTN_DPAD_UP, 1, kMenu, 0, &keys);
  pad.take_event(EV_KEY, BTN_DPAD_RIGHT, 1, kMenu, 100, &keys);
  pad.take_time(kMenu, 100 + kPadRepeatDelayMs, &keys);
  EXPECT_EQ(keys, (Keys{kUp, kRight, kRight}));
  pad.take_event(EV_KEY, BTN_DPAD_RIGHT, 0, kMenu, 400, &keys);
  EXPECT_EQ(pad.due_in_ms(kMenu, 400), -1);  // Up is still held, but a keyboard repeats only the latest too
}

}  // namespace

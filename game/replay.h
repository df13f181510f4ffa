// A recorded game: what decides it (speed, obstacles, the start cell's frame,
// every random draw, the key taken at every step, the pauses) and the result
// it claims.
#pragma once

#include <cstdint>
#include <vector>

// The bounds of one replay, so that neither a recording nor a file read grows
// without end: 2^21 steps are more than 19 hours at speed 20.
constexpr uint32_t kMaxReplaySteps = 1u << 21;
constexpr uint32_t kMaxReplayDraws = 1u << 23;
constexpr uint32_t kMaxReplayPauses = 1u << 16;
constexpr int kReplayNameBytes = 16;

// How the recorded game ended.
constexpr int32_t kReplayGameOver = 0;   // the snake died or Esc ended it
constexpr int32_t kReplayAbandoned = 1;  // the window was closed during the game

// Pauses that come between steps; a pause by P is a key of its step.
constexpr int32_t kReplayFocusPause = 1;  // the window lost the focus
constexpr int32_t kReplayStallPause = 2;  // the program had stopped for too long

struct ReplayPause {
  uint32_t after_step;  // steps done when the pause began
  int32_t kind;         // kReplayFocusPause or kReplayStallPause
  int32_t dropped;      // steps dropped by a stall (0 for a lost focus)
};

struct Replay {
  int32_t speed = 10;
  int32_t obstacles = 0;
  int32_t start_frame = 0;  // the start cell's frame, left over from the game before
  int32_t score = 0;        // the final score claimed
  int32_t end = kReplayGameOver;
  char name[kReplayNameBytes] = {};  // the table entry's name; empty outside Data/Replays/
  std::vector<uint8_t> keys;         // per step: the scan code taken, 0 for none
  std::vector<uint32_t> draws;       // every random draw, in order
  std::vector<ReplayPause> pauses;   // in order of after_step
  bool overflowed = false;           // a recording that outgrew the bounds (never saved)
};

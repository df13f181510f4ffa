// Fuzz target: a replay file of arbitrary bytes, read as -replay and
// -check-replay read it, and the game it holds checked. Besides memory
// errors and hangs it checks that a replay that reads writes back to the
// same bytes, and that its check stays within the steps it recorded.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_work_folder.h"
#include "game/replay_check.h"
#include "game/replay_format.h"

using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Replay replay;
  if (replay_decode(data, size, &replay) != nullptr) return 0;
  std::vector<unsigned char> again = replay_encode(replay);
  require(again.size() == size && std::equal(again.begin(), again.end(), data));
  ReplayCheck check = check_replay(replay);
  require(check.steps >= 0 && static_cast<size_t>(check.steps) <= replay.keys.size());
  require(check.score >= 0);
  return 0;
}

// Fuzz target: a replay file of arbitrary bytes, read as -replay and
// -check-replay read it, and the game it holds checked. Besides memory
// errors and hangs it checks that a replay that reads writes back to the
// same bytes, and that its check stays within the steps it recorded; each
// input is also read with its checksum made right.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_work_folder.h"
#include "game/replay_check.h"
#include "game/replay_format.h"

using fuzz::require;

namespace {

void read_and_check(const unsigned char* data, size_t size) {
  Replay replay;
  if (replay_decode(data, size, &replay) != nullptr) return;
  std::vector<unsigned char> again = replay_encode(replay);
  require(again.size() == size && std::equal(again.begin(), again.end(), data));
  ReplayCheck check = check_replay(replay);
  require(check.steps >= 0 && static_cast<size_t>(check.steps) <= replay.keys.size());
  require(check.score >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  read_and_check(data, size);
  // The same bytes with their checksum made right, so that a changed field
  // reaches the field's own test and the game's check instead of stopping at
  // the checksum.
  if (size < 4) return 0;
  std::vector<unsigned char> sealed(data, data + size);
  uint32_t crc = replay_crc32(sealed.data(), size - 4);
  for (int i = 0; i < 4; ++i) sealed[size - 4 + i] = static_cast<unsigned char>(crc >> (8 * i));
  read_and_check(sealed.data(), sealed.size());
  return 0;
}

// The bytes of a replay file: a magic, a version, the recorded game and a
// CRC-32 over everything before it; every number little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/replay.h"

constexpr uint16_t kReplayVersion = 1;
// Larger than any replay within the bounds of game/replay.h.
constexpr size_t kMaxReplayFileBytes = 64 + kMaxReplaySteps + 4 * static_cast<size_t>(kMaxReplayDraws) +
                                       12 * static_cast<size_t>(kMaxReplayPauses) + 16;

// The bytes at the start of a file that replay_decode_header reads: the
// magic, the version and the recorded game's settings, score and name.
constexpr size_t kReplayHeaderBytes = 48;

// The file's bytes for `replay`, at kReplayVersion.
std::vector<unsigned char> replay_encode(const Replay& replay);

// Reads a replay of this version or an older one from `size` bytes. Null on
// success; otherwise a short reason for the player ("cut short", "checksum
// does not match", ...) and `out` is unspecified. Never reads outside the
// bytes and never holds more than their count in memory.
const char* replay_decode(const unsigned char* data, size_t size, Replay* out);

// Reads only the header of a replay (its first kReplayHeaderBytes, or
// fewer when `size` is smaller) into `out`: the settings, the claimed score
// and the name, each checked as replay_decode checks them; the lists stay
// empty. Null on success, else the reason as replay_decode gives it. The
// checksum and the lists are not looked at, so a file that passes may still
// fail replay_decode.
const char* replay_decode_header(const unsigned char* data, size_t size, Replay* out);

// CRC-32 (the polynomial of zip and PNG) of `size` bytes.
uint32_t replay_crc32(const unsigned char* data, size_t size);

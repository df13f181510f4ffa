// Version 1, after the 8-byte magic and the 16-bit version:
//   u16 reserved (0), i32 speed (1-20), i32 obstacles (0 or 1), i32 start
//   frame (0-4), i32 score (0 or more), i32 end (0 game over, 1 abandoned),
//   16 bytes of name (its last byte NUL), u32 step count and one key byte per
//   step, u32 draw count and a u32 per draw (at most 2^31 - 1), u32 pause
//   count and per pause u32 after-step, i32 kind (1 focus, 2 stall) and i32
//   dropped steps; then the CRC-32 of all bytes before it.
#include "game/replay_format.h"

#include <cstring>

#include "game/board.h"

namespace {

constexpr unsigned char kMagic[8] = {'B', 'R', 'A', 'M', 'R', 'P', 'L', 0x1a};
constexpr size_t kVersionEnd = sizeof kMagic + 2;
constexpr size_t kChecksumBytes = 4;
constexpr uint32_t kLargestDraw = 0x7fffffff;  // rand() never gives more, in any C library
static_assert(kReplayHeaderBytes == kVersionEnd + 2 + 5 * 4 + kReplayNameBytes, "the header's fields");

// ---- Writing ----

void put_u16(std::vector<unsigned char>& out, uint16_t value) {
  out.push_back(static_cast<unsigned char>(value));
  out.push_back(static_cast<unsigned char>(value >> 8));
}

void put_u32(std::vector<unsigned char>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void put_i32(std::vector<unsigned char>& out, int32_t value) { put_u32(out, static_cast<uint32_t>(value)); }

// ---- Reading: a cursor that refuses to pass the end ----

struct Reader {
  const unsigned char* data;
  size_t size;
  size_t at;
  bool short_read = false;

  size_t left() const { return size - at; }
  bool take(size_t count) {
    if (short_read || count > left()) {
      short_read = true;
      return false;
    }
    at += count;
    return true;
  }
  uint32_t u32() {
    if (!take(4)) return 0;
    const unsigned char* p = data + at - 4;
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  uint16_t u16() {
    if (!take(2)) return 0;
    return static_cast<uint16_t>(data[at - 2] | data[at - 1] << 8);
  }
};

// The count of a list whose items take `item_bytes` each: a count over
// `limit` or over what the bytes left can hold is a lie, refused before
// anything is allocated for it.
bool read_count(Reader& in, uint32_t limit, size_t item_bytes, uint32_t* count) {
  *count = in.u32();
  return !in.short_read && *count <= limit && *count <= in.left() / item_bytes;
}

const char* read_header_v1(Reader& in, Replay* out) {
  if (in.u16() != 0) return in.short_read ? "cut short" : "reserved field is not zero";
  out->speed = in.i32();
  out->obstacles = in.i32();
  out->start_frame = in.i32();
  out->score = in.i32();
  out->end = in.i32();
  if (!in.take(kReplayNameBytes)) return "cut short";
  std::memcpy(out->name, in.data + in.at - kReplayNameBytes, kReplayNameBytes);
  if (out->speed < kMinSpeed || out->speed > kMaxSpeed) return "speed out of range";
  if (out->obstacles != 0 && out->obstacles != 1) return "obstacles setting out of range";
  if (out->start_frame < 0 || out->start_frame >= kSnakeFrames) return "start frame out of range";
  if (out->score < 0) return "negative score";
  if (out->end != kReplayGameOver && out->end != kReplayAbandoned) return "unknown end of game";
  if (out->name[kReplayNameBytes - 1] != '\0') return "name not terminated";
  return nullptr;
}

const char* read_lists_v1(Reader& in, Replay* out) {
  uint32_t count = 0;
  if (!read_count(in, kMaxReplaySteps, 1, &count)) return in.short_read ? "cut short" : "too many steps";
  out->keys.assign(in.data + in.at, in.data + in.at + count);
  in.take(count);
  if (!read_count(in, kMaxReplayDraws, 4, &count)) return in.short_read ? "cut short" : "too many draws";
  out->draws.resize(count);
  for (uint32_t& draw : out->draws) {
    draw = in.u32();
    if (draw > kLargestDraw) return "random draw out of range";
  }
  if (!read_count(in, kMaxReplayPauses, 12, &count)) return in.short_read ? "cut short" : "too many pauses";
  out->pauses.resize(count);
  uint32_t previous = 0;
  for (ReplayPause& pause : out->pauses) {
    pause.after_step = in.u32();
    pause.kind = in.i32();
    pause.dropped = in.i32();
    if (pause.after_step < previous || pause.after_step > out->keys.size()) return "pause out of order";
    if (pause.kind != kReplayFocusPause && pause.kind != kReplayStallPause) return "unknown pause";
    if (pause.dropped < 0) return "negative dropped steps";
    previous = pause.after_step;
  }
  return nullptr;
}

const char* read_v1(Reader& in, Replay* out) {
  const char* fault = read_header_v1(in, out);
  if (!fault) fault = read_lists_v1(in, out);
  if (!fault && in.left() != 0) fault = "bytes after the end";
  return fault;
}

}  // namespace

uint32_t replay_crc32(const unsigned char* data, size_t size) {
  uint32_t crc = 0xffffffffu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::vector<unsigned char> replay_encode(const Replay& replay) {
  std::vector<unsigned char> out(kMagic, kMagic + sizeof kMagic);
  put_u16(out, kReplayVersion);
  put_u16(out, 0);
  for (int32_t field : {replay.speed, replay.obstacles, replay.start_frame, replay.score, replay.end})
    put_i32(out, field);
  char name[kReplayNameBytes];
  std::memcpy(name, replay.name, kReplayNameBytes);
  name[kReplayNameBytes - 1] = '\0';  // a field without an end keeps its first 15 bytes
  out.insert(out.end(), name, name + kReplayNameBytes);
  put_u32(out, static_cast<uint32_t>(replay.keys.size()));
  out.insert(out.end(), replay.keys.begin(), replay.keys.end());
  put_u32(out, static_cast<uint32_t>(replay.draws.size()));
  for (uint32_t draw : replay.draws) put_u32(out, draw);
  put_u32(out, static_cast<uint32_t>(replay.pauses.size()));
  for (const ReplayPause& pause : replay.pauses) {
    put_u32(out, pause.after_step);
    put_i32(out, pause.kind);
    put_i32(out, pause.dropped);
  }
  put_u32(out, replay_crc32(out.data(), out.size()));
  return out;
}

namespace {

const char* magic_problem(const unsigned char* data, size_t size) {
  if (size >= sizeof kMagic && std::memcmp(data, kMagic, sizeof kMagic) == 0) return nullptr;
  // An empty file may come with no data at all, which memcmp must not be given.
  bool cut_magic = size < sizeof kMagic && (size == 0 || std::memcmp(data, kMagic, size) == 0);
  return cut_magic ? "cut short" : "not a Bramwick replay";
}

const char* version_problem(uint16_t version) {
  if (version == 0) return "unknown version 0";
  if (version > kReplayVersion) return "made by a newer Bramwick (unknown version)";
  return nullptr;
}

}  // namespace

const char* replay_decode_header(const unsigned char* data, size_t size, Replay* out) {
  if (const char* fault = magic_problem(data, size)) return fault;
  Reader in{data, size < kReplayHeaderBytes ? size : kReplayHeaderBytes, sizeof kMagic};
  uint16_t version = in.u16();
  if (in.short_read) return "cut short";
  if (const char* fault = version_problem(version)) return fault;
  *out = Replay();
  return read_header_v1(in, out);
}

const char* replay_decode(const unsigned char* data, size_t size, Replay* out) {
  if (const char* fault = magic_problem(data, size)) return fault;
  if (size > kMaxReplayFileBytes) return "too large for a replay";
  if (size < kVersionEnd + kChecksumBytes) return "cut short";
  Reader in{data, size - kChecksumBytes, sizeof kMagic};
  uint16_t version = in.u16();
  if (const char* fault = version_problem(version)) return fault;
  Reader tail{data, size, size - kChecksumBytes};
  if (tail.u32() != replay_crc32(data, size - kChecksumBytes))
    return "checksum does not match (damaged or changed)";
  *out = Replay();
  // Every version up to kReplayVersion is read here; version 1 is the first.
  return read_v1(in, out);
}

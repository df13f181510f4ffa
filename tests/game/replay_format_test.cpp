// The replay file's bytes: what is written reads back, and every cut, lying
// or damaged file is refused with a reason instead of being read.
#include "game/replay_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Holds values at the edge of what is accepted: key 255 fills its byte, 0x7fffffff is the largest
// draw, two pauses share step 2, and the last pause comes after step 7, the last of seven keys.
// Other tests change draws[1] and pauses[0] to pauses[2], so the lists must not get shorter.
Replay sample_replay() {
  Replay replay;
  replay.speed = 7;
  replay.obstacles = 1;
  replay.start_frame = 3;
  replay.score = 21;
  replay.end = kReplayAbandoned;
  std::strcpy(replay.name, "Ann-Marie");
  replay.keys = {0, 84, 0, 0, 25, 59, 255};
  replay.draws = {0, 1, 0x7fffffff, 123456789};
  replay.pauses = {{2, kReplayFocusPause, 0}, {2, kReplayStallPause, 40}, {7, kReplayFocusPause, 0}};
  return replay;
}

// Offsets of the fixed header fields in version 1.
constexpr size_t kVersionAt = 8;
// Version and reserved field lie less than four bytes before the next field, so tests set a single
// byte there. put_u32 at 10 would write bytes 10 to 13 and spoil the speed at 12.
constexpr size_t kReservedAt = 10;
constexpr size_t kSpeedAt = 12;
constexpr size_t kObstaclesAt = 16;
constexpr size_t kFrameAt = 20;
constexpr size_t kScoreAt = 24;
constexpr size_t kEndAt = 28;
// The field runs up to the step count at 48: sixteen bytes, for fifteen characters and the closing
// NUL.
constexpr size_t kNameAt = 32;
// The first field after what replay_decode_header judges; damage here matters only to
// replay_decode.
constexpr size_t kStepCountAt = 48;

// Writes the low byte first: 100000, which is 0x000186A0, becomes A0 86 01 00. The four bytes must
// already exist, as nothing is appended.
void put_u32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// The checksum made right again, so that the field itself is what is judged.
void reseal(Bytes& bytes) { put_u32(bytes, bytes.size() - 4, replay_crc32(bytes.data(), bytes.size() - 4)); }

// A header field set to a lie, and the reason it is refused with.
struct FieldCase {
  const char* what;
  size_t at;
  // Unsigned, so a negative field is given by its bit pattern: 0xffffffff is read back as -1.
  uint32_t value;
  const char* fault;
};

// An empty string means the file was accepted. Returning a std::string makes the tests compare the
// text of a reason, not its address, and gives a null result a value to compare.
std::string decode_fault(const Bytes& bytes) {
  Replay out;
  const char* fault = replay_decode(bytes.data(), bytes.size(), &out);
  return fault ? fault : "";
}

TEST(ReplayFormat, Crc32IsTheZipOne) {
  const unsigned char check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // The well-known check value of CRC-32 for the digits 1 to 9.
  EXPECT_EQ(replay_crc32(check, sizeof check), 0xCBF43926u);
  // With no bytes, the inversions at the start and the end cancel out, which leaves 0.
  EXPECT_EQ(replay_crc32(check, 0), 0u);
}

TEST(ReplayFormat, WhatIsWrittenReadsBackWhole) {
  Replay original = sample_replay();
  Bytes bytes = replay_encode(original);
  Replay back;
  ASSERT_EQ(replay_decode(bytes.data(), bytes.size(), &back), nullptr);
  EXPECT_EQ(back.speed, 7);
  EXPECT_EQ(back.obstacles, 1);
  EXPECT_EQ(back.start_frame, 3);
  EXPECT_EQ(back.score, 21);
  EXPECT_EQ(back.end, kReplayAbandoned);
  EXPECT_STREQ(back.name, "Ann-Marie");
  EXPECT_EQ(back.keys, original.keys);
  EXPECT_EQ(back.draws, original.draws);
  // Asserted before the loop, which indexes both lists by the size of one.
  ASSERT_EQ(back.pauses.size(), original.pauses.size());
  for (size_t i = 0; i < back.pauses.size(); ++i) {
    EXPECT_EQ(back.pauses[i].after_step, original.pauses[i].after_step);
    EXPECT_EQ(back.pauses[i].kind, original.pauses[i].kind);
    EXPECT_EQ(back.pauses[i].dropped, original.pauses[i].dropped);
  }
}

TEST(ReplayFormat, AnEmptyGameAndAFifteenCharacterNameFit) {
  // Only the name is changed, so this also requires that a Replay's default settings pass the
  // decoder's range checks.
  Replay empty;
  std::memset(empty.name, 'x', sizeof empty.name);  // no NUL: the writer keeps 15 and ends it
  Bytes bytes = replay_encode(empty);
  Replay back;
  ASSERT_EQ(replay_decode(bytes.data(), bytes.size(), &back), nullptr);
  EXPECT_EQ(std::string(back.name), std::string(15, 'x'));
  EXPECT_TRUE(back.keys.empty());
  EXPECT_TRUE(back.draws.empty());
}

TEST(ReplayFormat, EveryCutOfAFileIsRefused) {
  Bytes whole = replay_encode(sample_replay());
  // Stops one byte short of the whole, which is valid. The reason may vary with the place of the
  // cut, so any will do.
  for (size_t size = 0; size < whole.size(); ++size) {
    Bytes cut(whole.begin(), whole.begin() + size);
    EXPECT_NE(decode_fault(cut), "") << "cut to " << size << " bytes";
  }
}

TEST(ReplayFormat, EveryFlippedBitIsCaught) {
  Bytes whole = replay_encode(sample_replay());
  for (size_t at = 0; at < whole.size(); ++at) {
    Bytes damaged = whole;
    // Flips one bit in each byte, the checksum's own bytes included. CRC-32 detects every
    // single-bit error.
    damaged[at] ^= 0x10;
    EXPECT_NE(decode_fault(damaged), "") << "byte " << at;
  }
}

TEST(ReplayFormat, LyingFieldsAreRefusedWithTheirReason) {
  // The sample has seven keys, so a claim of 100000 steps is far more than its bytes can hold.
  const FieldCase cases[] = {
      {"reserved field", kReservedAt, 1, "reserved field is not zero"},
      {"speed 0", kSpeedAt, 0, "speed out of range"},
      {"speed 21", kSpeedAt, 21, "speed out of range"},
      {"obstacles 2", kObstaclesAt, 2, "obstacles setting out of range"},
      {"frame 5", kFrameAt, 5, "start frame out of range"},
      {"frame -1", kFrameAt, 0xffffffffu, "start frame out of range"},
      {"score -1", kScoreAt, 0xffffffffu, "negative score"},
      {"end 2", kEndAt, 2, "unknown end of game"},
      {"steps beyond the bound", kStepCountAt, kMaxReplaySteps + 1, "too many steps"},
      {"steps beyond the bytes", kStepCountAt, 100000, "too many steps"},
      {"steps 2^32 - 1", kStepCountAt, 0xffffffffu, "too many steps"},
  };
  for (const FieldCase& c : cases) {
    Bytes bytes = replay_encode(sample_replay());
    if (c.at == kReservedAt)
      bytes[c.at] = static_cast<unsigned char>(c.value);
    else
      put_u32(bytes, c.at, c.value);
    reseal(bytes);
    EXPECT_EQ(decode_fault(bytes), c.fault) << c.what;
  }
}

// The header alone gives the settings, the claimed score and the name,
// judged as the whole file judges them; what follows it is never looked at.
TEST(ReplayFormat, TheHeaderAloneReadsTheClaimAndRefusesWhatTheWholeRefuses) {
  const Bytes whole = replay_encode(sample_replay());
  Replay out;
  // A leftover key, to show that reading a header empties the lists of the Replay it fills.
  out.keys = {1};
  ASSERT_EQ(replay_decode_header(whole.data(), kReplayHeaderBytes, &out), nullptr);
  EXPECT_EQ(out.score, 21);
  EXPECT_STREQ(out.name, "Ann-Marie");
  EXPECT_EQ(out.speed, 7);
  EXPECT_TRUE(out.keys.empty());

  // A body that is damaged or missing is no concern of the header's.
  Bytes damaged = whole;
  // The step count is broken and the checksum is left as it was: the header still reads, while the
  // whole file is refused.
  damaged[kStepCountAt] ^= 0xff;
  EXPECT_EQ(replay_decode_header(damaged.data(), damaged.size(), &out), nullptr);
  EXPECT_NE(decode_fault(damaged), "");

  const FieldCase cases[] = {
      {"speed 0", kSpeedAt, 0, "speed out of range"},
      {"score -1", kScoreAt, 0xffffffffu, "negative score"},
      {"end 2", kEndAt, 2, "unknown end of game"},
      {"version 0", kVersionAt, 0, "unknown version 0"},
      {"version 2", kVersionAt, 2, "made by a newer Bramwick (unknown version)"},
      {"magic", 0, 0, "not a Bramwick replay"},
  };
  // No reseal here, unlike for whole files: the header is read without the checksum, which lies at
  // the end of the file.
  for (const FieldCase& c : cases) {
    Bytes bytes = whole;
    if (c.at == kVersionAt)
      bytes[c.at] = static_cast<unsigned char>(c.value);
    else
      put_u32(bytes, c.at, c.value);
    const char* fault = replay_decode_header(bytes.data(), kReplayHeaderBytes, &out);
    EXPECT_STREQ(fault ? fault : "", c.fault) << c.what;
  }
  Bytes unended = whole;
  // "Ann-Marie" is still followed by its NUL at the tenth byte, yet the name is refused: the last
  // byte of the field, at offset 47, must itself be NUL.
  unended[kNameAt + kReplayNameBytes - 1] = 'x';
  EXPECT_STREQ(replay_decode_header(unended.data(), kReplayHeaderBytes, &out), "name not terminated");
  for (size_t cut = 0; cut < kReplayHeaderBytes; ++cut)
    EXPECT_STREQ(replay_decode_header(whole.data(), cut, &out), "cut short") << cut << " bytes";
}

TEST(ReplayFormat, ListsThatLieAreRefused) {
  struct Case {
    const char* what;
    void (*change)(Replay&);
    const char* fault;
  };
  // The encoder writes these values without judging them and seals them with a matching checksum,
  // so the refusal comes from the decoder's own tests. Order may stand still but not fall: 2 then
  // 2 is accepted, 5 then 2 is not. Step 8 lies past the seven keys.
  const Case cases[] = {
      {"draw of 2^31", [](Replay& r) { r.draws[1] = 0x80000000u; }, "random draw out of range"},
      {"pauses out of order", [](Replay& r) { r.pauses[0].after_step = 5; }, "pause out of order"},
      {"pause after the last step", [](Replay& r) { r.pauses[2].after_step = 8; }, "pause out of order"},
      {"pause of kind 3", [](Replay& r) { r.pauses[1].kind = 3; }, "unknown pause"},
      {"negative dropped steps", [](Replay& r) { r.pauses[1].dropped = -1; }, "negative dropped steps"},
  };
  for (const Case& c : cases) {
    Replay replay = sample_replay();
    c.change(replay);
    EXPECT_EQ(decode_fault(replay_encode(replay)), c.fault) << c.what;
  }
}

TEST(ReplayFormat, NameWithoutEndAndBytesAfterTheEndAreRefused) {
  Bytes bytes = replay_encode(sample_replay());
  Bytes unended = bytes;
  // Fills the whole field, leaving no NUL anywhere in it.
  std::memset(&unended[kNameAt], 'n', kReplayNameBytes);
  reseal(unended);
  EXPECT_EQ(decode_fault(unended), "name not terminated");

  Bytes longer = bytes;
  // The extra byte goes in before the four checksum bytes, so that reseal covers it and the length
  // is all that is wrong.
  longer.insert(longer.end() - 4, 0);
  reseal(longer);
  EXPECT_EQ(decode_fault(longer), "bytes after the end");
}

TEST(ReplayFormat, OtherFilesAndOtherVersionsAreToldApart) {
  Bytes bytes = replay_encode(sample_replay());
  EXPECT_EQ(decode_fault(Bytes{}), "cut short");
  // Five bytes of the right beginning count as a cut file, not as a foreign one.
  EXPECT_EQ(decode_fault(Bytes(bytes.begin(), bytes.begin() + 5)), "cut short");
  // Long enough to reach past the eight bytes before the version, so the wrong beginning is what
  // gets reported.
  EXPECT_EQ(decode_fault(Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0}),
            "not a Bramwick replay");

  Bytes newer = bytes;
  newer[kVersionAt] = kReplayVersion + 1;
  reseal(newer);
  EXPECT_EQ(decode_fault(newer), "made by a newer Bramwick (unknown version)");
  Bytes zero = bytes;
  zero[kVersionAt] = 0;
  reseal(zero);
  EXPECT_EQ(decode_fault(zero), "unknown version 0");
  Bytes damaged = bytes;
  // Turns the score from 21 into 20, which is just as valid a value, so only the checksum can
  // tell.
  damaged[kScoreAt] ^= 1;  // the claimed score changed without the checksum
  EXPECT_EQ(decode_fault(damaged), "checksum does not match (damaged or changed)");
}

}  // namespace

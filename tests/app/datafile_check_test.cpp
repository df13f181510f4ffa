// The data file is looked through before the library loads it: a file cut
// anywhere, or one whose object list claims more than it holds, is turned
// away (the library's loader would call a missing loader and crash).
#include "app/datafile_check.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "build_settings.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kCopy[] = "Data/bram.dat";
constexpr size_t kCountOffset = 8;  // after the packfile magic and "ALL."

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The file's bytes after the 4-byte magic pass through the password: byte i
// is XOR-combined with password character i mod 7. Applying it twice undoes it.
void xor_with_password(std::string& bytes, size_t from, size_t count) {
  const std::string password = kDataPassword;
  for (size_t i = from; i < from + count; ++i)
    bytes[i] = static_cast<char>(bytes[i] ^ password[i % password.size()]);
}

void set_big_endian(std::string& bytes, size_t at, uint32_t value) {
  xor_with_password(bytes, at, 4);
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>(value >> (24 - 8 * k));
  xor_with_password(bytes, at, 4);
}

uint32_t big_endian_at(std::string bytes, size_t at) {
  xor_with_password(bytes, at, 4);
  uint32_t value = 0;
  for (int k = 0; k < 4; ++k) value = (value << 8) | static_cast<unsigned char>(bytes[at + k]);
  return value;
}

class DataFileCheck : public ::testing::Test {
 protected:
  void SetUp() override { packfile_password(kDataPassword); }
  void TearDown() override { packfile_password(nullptr); }
  bool check(const std::string& bytes) {
    write_bytes(kCopy, bytes);
    return check_datafile(kCopy, &problem) == DatafileVerdict::kUsable;
  }
  TempWorkDir dir;
  std::string problem;
  const std::string whole = file_bytes(BRAMWICK_DATA_FILE);
};

TEST_F(DataFileCheck, TheAssembledFileIsWhole) {
  ASSERT_GT(whole.size(), 100000u);
  EXPECT_TRUE(check(whole));
  // The library's lookup by name reads on past the counted objects, into
  // whatever follows them.
  EXPECT_FALSE(check(whole + "trailing bytes"));
  EXPECT_EQ(problem, "refused: bytes after its last object");
}

TEST_F(DataFileCheck, AFileCutAnywhereIsTurnedAway) {
  // Cuts in the header, in the first objects' properties and data, across
  // the tune and the font, and one byte before the end.
  for (size_t cut : {size_t{0}, size_t{3}, size_t{10}, size_t{14}, size_t{40}, size_t{700}, size_t{1265},
                     size_t{1266}, size_t{5100}, size_t{300000}, size_t{700000}, whole.size() / 2,
                     whole.size() - 1000, whole.size() - 1}) {
    EXPECT_FALSE(check(whole.substr(0, cut))) << "cut at " << cut;
  }
}

TEST_F(DataFileCheck, AListLongerThanTheFileOrEndingInTheEndTypeIsTurnedAway) {
  std::string longer = whole;
  const uint32_t count = big_endian_at(longer, kCountOffset);
  ASSERT_EQ(count, 27u);
  set_big_endian(longer, kCountOffset, count + 1);
  EXPECT_FALSE(check(longer));
  // The extra entry present, with the end-of-list type and no data.
  std::string end_type = longer + std::string(12, '\0');
  set_big_endian(end_type, whole.size(), 0xFFFFFFFFu);
  EXPECT_FALSE(check(end_type));
}

TEST_F(DataFileCheck, AMissingFileOrAnotherPasswordIsTurnedAway) {
  EXPECT_EQ(check_datafile("Data/none.dat", &problem), DatafileVerdict::kUnreadable);
  write_bytes(kCopy, whole);
  packfile_password("zzzzzzz");
  EXPECT_EQ(check_datafile(kCopy, &problem), DatafileVerdict::kUnreadable);
}

}  // namespace

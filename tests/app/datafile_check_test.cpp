// The data file is looked through before the library loads it: a file cut
// anywhere, or one whose object list claims more than it holds, is turned
// away (the library's loader would call a missing loader and crash).
#include "app/datafile_check.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "build_settings.h"
#include "tests/app/largest_allocation.h"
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

std::string big_endian(uint32_t value) {
  std::string out;
  for (int k = 0; k < 4; ++k) out += static_cast<char>(value >> (24 - 8 * k));
  return out;
}

// `bytes` with one more object at the end (plain data unless `type` says
// otherwise), named `name` (none when empty), whose header claims `stored`
// bytes; the file holds `data` of them.
std::string with_object(const std::string& bytes, const std::string& name, uint32_t stored,
                        const std::string& data, const std::string& type = "DATA") {
  std::string object;
  if (!name.empty()) object += "propNAME" + big_endian(static_cast<uint32_t>(name.size())) + name;
  object += type + big_endian(stored) + big_endian(stored) + data;
  std::string out = bytes + object;
  xor_with_password(out, bytes.size(), object.size());
  set_big_endian(out, kCountOffset, big_endian_at(bytes, kCountOffset) + 1);
  return out;
}

// A true-colour TGA picture of `width` x `height` at 24 bits, pixels included.
std::string tga_picture(int width, int height) {
  std::string header(18, '\0');
  header[2] = 2;
  header[12] = static_cast<char>(width & 0xFF), header[13] = static_cast<char>(width >> 8);
  header[14] = static_cast<char>(height & 0xFF), header[15] = static_cast<char>(height >> 8);
  header[16] = 24;
  return header + std::string(static_cast<size_t>(width) * height * 3, '\x55');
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

// The size on disk is looked at before anything is read: a sparse file of
// any size costs nothing. At the bound itself the file is read (and then
// refused for what follows its objects).
TEST_F(DataFileCheck, AFileLargerThanTheBoundIsRefusedBeforeItIsRead) {
  struct Case {
    long size;
    const char* problem;
  } cases[] = {{kMaxDatafileBytes, "refused: bytes after its last object"},
               {kMaxDatafileBytes + 1, "refused: larger than 64 MiB"},
               {kMaxDatafileBytes * 24, "refused: larger than 64 MiB"}};
  for (const Case& c : cases) {
    write_bytes(kCopy, whole);
    ASSERT_EQ(truncate(kCopy, c.size), 0);
    problem.clear();
    EXPECT_EQ(check_datafile(kCopy, &problem), DatafileVerdict::kRefused) << c.size;
    EXPECT_EQ(problem, c.problem) << c.size;
  }
}

// A picture object is read header first, and no further than the header
// allows: the rest of a huge object is passed over, never held in memory.
TEST_F(DataFileCheck, APictureIsReadNoFurtherThanItsHeaderAllows) {
  constexpr uint32_t kClaimed = 8u << 20;
  write_bytes(kCopy, whole);
  long held_by_whole = 0;
  ASSERT_EQ(check_datafile(kCopy, &problem, &held_by_whole), DatafileVerdict::kUsable);
  EXPECT_GT(held_by_whole, 900000);
  EXPECT_LT(held_by_whole, static_cast<long>(whole.size()));
  struct Case {
    const char* what;
    std::string picture;
    DatafileVerdict verdict;
    const char* problem;
  } cases[] = {
      {"a picture with 8 MiB after it", tga_picture(20, 20), DatafileVerdict::kUsable, ""},
      {"a header the game refuses", tga_picture(20, 20).replace(12, 4, std::string("\x00\x10\x00\x10", 4)),
       DatafileVerdict::kRefused,
       "object 27 (\"Logo\", type 'DATA') refused: a TGA picture larger than the game accepts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string data = c.picture;
    data.resize(kClaimed, '\0');
    write_bytes(kCopy, with_object(whole, "Logo", kClaimed, data));
    problem.clear();
    reset_largest_allocation();
    long held = 0;
    EXPECT_EQ(check_datafile(kCopy, &problem, &held), c.verdict);
    EXPECT_LT(largest_allocation(), 1u << 20);  // the game's own largest picture takes 213 kB
    EXPECT_EQ(problem, c.problem);
    if (c.verdict == DatafileVerdict::kUsable) {
      EXPECT_EQ(held, held_by_whole + kClaimed);
    }
  }
}

// The bound holds for the data the objects claim, whatever the file's size
// (a packed file holds more than it takes up): an object that would go past
// it is refused from its header, before any of its data is read.
TEST_F(DataFileCheck, ObjectsClaimingMoreThanTheBoundInAllAreRefusedFromTheHeader) {
  write_bytes(kCopy, with_object(whole, "", static_cast<uint32_t>(kMaxDatafileBytes), std::string(100, 'x')));
  EXPECT_EQ(check_datafile(kCopy, &problem), DatafileVerdict::kRefused);
  EXPECT_EQ(problem, "object 27 (\"\", type 'DATA') refused: more than 64 MiB of data in all");
}

}  // namespace

namespace {

// A sample object's header: bits (negative for stereo), frequency, length.
std::string sample_header(int bits, uint32_t length) {
  std::string header;
  header += static_cast<char>((bits >> 8) & 0xFF);
  header += static_cast<char>(bits & 0xFF);
  header += std::string("\x1f\x40", 2);  // 8000 Hz
  return header + big_endian(length);
}

// Objects of a type the game never reads are the library's to keep: a sample
// passes when its header agrees with its data (the library's loader makes it
// as long as the header says), an unknown type passes as plain bytes, and a
// type the library reads with a loader of its own that the game does not
// look through is still refused.
TEST_F(DataFileCheck, ObjectsTheGameNeverReadsPassOnlyWhenTheLibraryCanKeepThemSafely) {
  struct Case {
    const char* what;
    std::string type;
    std::string data;
    const char* problem;  // "" when usable
  } cases[] = {
      {"16-bit stereo sample", "SAMP", sample_header(-16, 3) + std::string(12, 'x'), ""},
      {"8-bit mono sample", "SAMP", sample_header(8, 5) + std::string(5, 'x'), ""},
      {"empty sample", "SAMP", sample_header(16, 0), ""},
      {"unknown type", "ZZZZ", "anything", ""},
      {"sample longer than its data", "SAMP", sample_header(16, 0x40000000) + std::string(4, 'x'),
       "object 27 (\"Extra\", type 'SAMP') refused: a sample whose size disagrees with its data"},
      {"sample of negative length", "SAMP", sample_header(8, 0xFFFFFFF0u) + std::string(4, 'x'),
       "object 27 (\"Extra\", type 'SAMP') refused: a sample whose size disagrees with its data"},
      {"sample at 12 bits", "SAMP", sample_header(12, 2) + std::string(4, 'x'),
       "object 27 (\"Extra\", type 'SAMP') refused: a sample of a depth the library lacks"},
      {"sample without a header", "SAMP", "xx",
       "object 27 (\"Extra\", type 'SAMP') refused: a sample without a header"},
      {"font", "FONT", std::string(40, 'x'),
       "object 27 (\"Extra\", type 'FONT') refused: of a type the game never reads"},
      {"palette", "PAL ", std::string(40, 'x'),
       "object 27 (\"Extra\", type 'PAL ') refused: of a type the game never reads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    problem.clear();
    EXPECT_EQ(check(with_object(whole, "Extra", static_cast<uint32_t>(c.data.size()), c.data, c.type)),
              *c.problem == '\0');
    EXPECT_EQ(problem, c.problem);
  }
}

// A "Logo" that is no picture at all is a missing logo; one whose header
// lies about a picture is refused as before.
TEST_F(DataFileCheck, ALogoThatIsNoPictureIsAMissingLogo) {
  struct Case {
    const char* what;
    std::string bytes;
    DatafileVerdict verdict;
    bool logo_readable;
  } cases[] = {
      {"the game's own file", whole, DatafileVerdict::kUsable, true},
      {"a text after it", with_object(whole, "Logo", 29, std::string("This is a licence, not a TGA.")),
       DatafileVerdict::kUsable, false},
      {"a few bytes after it", with_object(whole, "LOGO", 3, "abc"), DatafileVerdict::kUsable, false},
      {"a picture after it", with_object(whole, "Logo", 18 + 12, tga_picture(2, 2)), DatafileVerdict::kUsable,
       true},
      {"a lying picture after it", with_object(whole, "Logo", 18, tga_picture(1, 1).substr(0, 18)),
       DatafileVerdict::kRefused, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(kCopy, c.bytes);
    bool logo_readable = !c.logo_readable;
    EXPECT_EQ(check_datafile(kCopy, &problem, nullptr, &logo_readable), c.verdict) << problem;
    if (c.verdict == DatafileVerdict::kUsable) {
      EXPECT_EQ(logo_readable, c.logo_readable);
    }
  }
}

}  // namespace

namespace {

// The game's own file with every object packed on its own (dat -c1): each
// is judged by what it unpacks to, and holds as much as it does unpacked.
TEST_F(DataFileCheck, AFilePackedObjectByObjectIsJudgedByWhatItUnpacksTo) {
  write_bytes(kCopy, whole);
  const std::string dat = std::string("dat -007 ") + kDataPassword + " -n0 ";
  ASSERT_EQ(std::system((dat + "-c0 " + kCopy + " >/dev/null").c_str()), 0);
  long held_plain = 0;
  ASSERT_EQ(check_datafile(kCopy, &problem, &held_plain), DatafileVerdict::kUsable);
  ASSERT_EQ(std::system((dat + "-c1 " + kCopy + " >/dev/null").c_str()), 0);
  ASSERT_LT(file_bytes(kCopy).size(), whole.size() * 9 / 10);
  long held_packed = 0;
  bool logo_readable = false;
  EXPECT_EQ(check_datafile(kCopy, &problem, &held_packed, &logo_readable), DatafileVerdict::kUsable)
      << problem;
  EXPECT_EQ(held_packed, held_plain);
  EXPECT_TRUE(logo_readable);
}

// `bytes` with one more object packed on its own: `stored` packed bytes
// (the file holds `packed`) that claim to unpack to `unpacked`.
std::string with_packed_object(const std::string& bytes, const std::string& type, uint32_t stored,
                               uint32_t unpacked, const std::string& packed) {
  std::string object =
      "propNAME" + big_endian(5) + "Extra" + type + big_endian(stored) + big_endian(0u - unpacked) + packed;
  std::string out = bytes + object;
  xor_with_password(out, bytes.size(), object.size());
  set_big_endian(out, kCountOffset, big_endian_at(bytes, kCountOffset) + 1);
  return out;
}

// A sample of 8 bits, 8000 Hz and 4 bytes "xxxx", packed by hand: eight
// bytes as they are (flag 0xFF), then 'x' as it is and a copy of 3 bytes
// from the ring's place 4086 where that 'x' went (flag 0x01).
const std::string kPackedSample("\xff\x00\x08\x1f\x40\x00\x00\x00\x04\x01x\xf6\xf0", 13);

TEST_F(DataFileCheck, APackedObjectMustUnpackToWhatItClaimsFromExactlyItsBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    DatafileVerdict verdict;
    const char* problem;
  } cases[] = {
      {"a sample as packed", with_packed_object(whole, "SAMP", 13, 12, kPackedSample),
       DatafileVerdict::kUsable, ""},
      {"claiming one byte more than it unpacks to", with_packed_object(whole, "DATA", 13, 13, kPackedSample),
       DatafileVerdict::kRefused,
       "object 27 (\"Extra\", type 'DATA') refused: its packed data is not as long as it says"},
      {"cut short by the end of the file", with_packed_object(whole, "DATA", 14, 13, kPackedSample),
       DatafileVerdict::kUnreadable, ""},
      {"one packed byte more than it unpacks from",
       with_packed_object(whole, "SAMP", 14, 12, kPackedSample + "y"), DatafileVerdict::kRefused,
       "object 27 (\"Extra\", type 'SAMP') refused: its packed data is not as long as it says"},
      {"a sample header that lies once unpacked", with_packed_object(whole, "SAMP", 13, 11, kPackedSample),
       DatafileVerdict::kRefused,
       "object 27 (\"Extra\", type 'SAMP') refused: a sample whose size disagrees with its data"},
      {"claiming more than 64 MiB", with_packed_object(whole, "DATA", 13, 65u << 20, kPackedSample),
       DatafileVerdict::kRefused,
       "object 27 (\"Extra\", type 'DATA') refused: more than 64 MiB of data in all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(kCopy, c.bytes);
    problem.clear();
    EXPECT_EQ(check_datafile(kCopy, &problem), c.verdict) << problem;
    EXPECT_EQ(problem, c.problem);
  }
}

}  // namespace

// The TGA header check that stands between the data file and the library's
// TGA reader: every form the reader handles passes, every header that would
// make it run past the bytes, its palette or a line is named.
#include "app/tga_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Tga {
  int id_length = 0;
  int map_type = 0;
  int image_type = 2;
  int map_first = 0;
  int map_length = 0;
  int map_bits = 0;
  int width = 2;
  int height = 2;
  int bits = 24;
  std::vector<unsigned char> body;  // id, colour map and pixels

  std::vector<unsigned char> bytes() const {
    std::vector<unsigned char> out = {static_cast<unsigned char>(id_length),
                                      static_cast<unsigned char>(map_type),
                                      static_cast<unsigned char>(image_type)};
    for (int word : {map_first, map_length})
      out.insert(out.end(), {static_cast<unsigned char>(word & 0xFF), static_cast<unsigned char>(word >> 8)});
    out.push_back(static_cast<unsigned char>(map_bits));
    for (int word : {0, 0, width, height})
      out.insert(out.end(), {static_cast<unsigned char>(word & 0xFF), static_cast<unsigned char>(word >> 8)});
    out.insert(out.end(), {static_cast<unsigned char>(bits), 0});
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }
};

std::vector<unsigned char> zeros(size_t count) { return std::vector<unsigned char>(count, 0); }

std::string problem_of(const Tga& tga) {
  const std::vector<unsigned char> bytes = tga.bytes();
  const char* problem = tga_problem(bytes.data(), bytes.size());
  return problem ? problem : "";
}

TEST(TgaCheck, EveryFormTheLibraryReadsPasses) {
  Tga true_colour;
  true_colour.body = zeros(12);
  Tga with_id = true_colour;
  with_id.id_length = 3;
  with_id.body = zeros(3 + 12);
  Tga bits16;
  bits16.bits = 16;
  bits16.body = zeros(8);
  Tga mapped;
  mapped.image_type = 1, mapped.bits = 8, mapped.map_type = 1, mapped.map_first = 250, mapped.map_length = 6;
  mapped.map_bits = 24, mapped.body = zeros(6 * 3 + 4);
  Tga grey;
  grey.image_type = 3, grey.bits = 8, grey.body = zeros(4);
  Tga encoded;  // per line: a run of two, then two raw pixels in one packet
  encoded.image_type = 10, encoded.bits = 32, encoded.width = 2;
  encoded.body = {0x81, 1, 2, 3, 4, 0x01, 1, 2, 3, 4, 5, 6, 7, 8};
  for (const Tga& tga : {true_colour, with_id, bits16, mapped, grey, encoded})
    EXPECT_EQ(problem_of(tga), "") << "type " << tga.image_type << " at " << tga.bits;
}

TEST(TgaCheck, HeadersThatLieAreNamed) {
  struct Case {
    const char* what;
    Tga tga;
    const char* problem;
  };
  auto with = [](auto change) {
    Tga tga;
    tga.body = zeros(12);
    change(tga);
    return tga;
  };
  const Case cases[] = {
      {"colour map at 65535 of 65535", with([](Tga& t) {
         t.image_type = 1, t.bits = 8, t.map_type = 1, t.map_first = 65535, t.map_length = 65535,
         t.map_bits = 24;
       }),
       "a TGA colour map beyond 256 entries"},
      {"colour map of 257", with([](Tga& t) { t.map_type = 1, t.map_length = 257, t.map_bits = 24; }),
       "a TGA colour map beyond 256 entries"},
      {"colour map entries of 12 bits",
       with([](Tga& t) { t.map_type = 1, t.map_length = 2, t.map_bits = 12; }),
       "a TGA colour map at a depth the library lacks"},
      {"colour map kind 2", with([](Tga& t) { t.map_type = 2; }), "a TGA colour map of an unknown kind"},
      {"colour map cut short", with([](Tga& t) { t.map_type = 1, t.map_length = 200, t.map_bits = 32; }),
       "a TGA id or colour map beyond the bytes present"},
      {"id cut short", with([](Tga& t) { t.id_length = 255; }),
       "a TGA id or colour map beyond the bytes present"},
      {"type 0", with([](Tga& t) { t.image_type = 0; }), "not a TGA picture type the library reads"},
      {"type 32", with([](Tga& t) { t.image_type = 32; }), "not a TGA picture type the library reads"},
      {"mapped without a map", with([](Tga& t) { t.image_type = 1, t.bits = 8; }),
       "a colour-mapped TGA picture without a colour map"},
      {"true colour at 99", with([](Tga& t) { t.bits = 99; }),
       "a true-colour TGA picture at a depth the library lacks"},
      {"grey at 16", with([](Tga& t) { t.image_type = 3, t.bits = 16; }), "a grey TGA picture not at 8 bits"},
      {"no pixels", with([](Tga& t) { t.width = 0; }), "a TGA picture without pixels"},
      {"65535 x 65535", with([](Tga& t) { t.width = t.height = 65535; }),
       "a TGA picture larger than the game accepts"},
      {"pixels cut short", with([](Tga& t) { t.body.pop_back(); }), "TGA pixels beyond the bytes present"},
      {"run past its line", with([](Tga& t) { t.image_type = 10, t.body = {0x82, 1, 2, 3, 0x81, 1, 2, 3}; }),
       "TGA runs beyond a line or the bytes present"},
      {"runs cut short", with([](Tga& t) { t.image_type = 10, t.body = {0x81, 1, 2, 3, 0x01, 1, 2, 3, 4}; }),
       "TGA runs beyond a line or the bytes present"},
  };
  for (const Case& c : cases) EXPECT_EQ(problem_of(c.tga), c.problem) << c.what;
  EXPECT_STREQ(tga_problem(nullptr, 0), "shorter than a TGA header");
}

// The most bytes a picture can take up, read from its header alone: a look
// reads no further, so the verdict must be the same on the bytes cut there.
// Each picture below takes up exactly that much, run-length encoded at its
// worst (every pixel a raw packet of its own).
TEST(TgaCheck, TheLargestSizeIsWhatTheWorstPictureTakesUp) {
  Tga plain;
  plain.width = 3, plain.height = 2, plain.body = zeros(3 * 2 * 3);
  Tga with_id_and_map;
  with_id_and_map.id_length = 5, with_id_and_map.image_type = 1, with_id_and_map.bits = 8;
  with_id_and_map.map_type = 1, with_id_and_map.map_length = 256, with_id_and_map.map_bits = 24;
  with_id_and_map.body = zeros(5 + 256 * 3 + 4);
  Tga worst_runs;
  worst_runs.image_type = 10, worst_runs.bits = 32;
  for (int pixel = 0; pixel < 4; ++pixel) worst_runs.body.insert(worst_runs.body.end(), {0x00, 1, 2, 3, 4});
  struct Case {
    const char* what;
    Tga tga;
    size_t largest;
  } cases[] = {{"plain", plain, 18 + 18},
               {"id and colour map", with_id_and_map, 18 + 5 + 768 + 4},
               {"one raw packet a pixel", worst_runs, 18 + 4 * 5}};
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes = c.tga.bytes();
    EXPECT_EQ(tga_largest_size(bytes.data()), c.largest) << c.what;
    EXPECT_EQ(bytes.size(), c.largest) << c.what;
    EXPECT_EQ(tga_problem(bytes.data(), bytes.size()), nullptr) << c.what;
    // Bytes after the picture (a TGA file's footer, say) change nothing.
    bytes.resize(bytes.size() + 26, 'x');
    EXPECT_EQ(tga_problem(bytes.data(), bytes.size()), nullptr) << c.what;
  }
  // A header refused on its own, whatever follows it.
  Tga huge;
  huge.width = huge.height = 4096;
  EXPECT_STREQ(tga_header_problem(huge.bytes().data()), "a TGA picture larger than the game accepts");
}

}  // namespace

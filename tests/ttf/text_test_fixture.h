// A fixture for drawing tests: Vera at 30 pixels, a 16-bit canvas and a
// reference face of the same size; the text background starts transparent.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/ttf/ttf_test_support.h"
#include "ttf/ttf.h"

// Gives each test a font loaded from memory, two bitmaps cleared to the same colour and a
// reference face built before SetUp runs. SetUp stops at its first failed ASSERT, yet TearDown
// still runs, hence the null checks on the bitmaps. The background mode is shared by all fonts, so
// it is set to -1 on both sides of a test.
class TextTest : public ::testing::Test {
 protected:
  static const int kSize = 30;

  void SetUp() override {
    ASSERT_EQ(ttf_init(), 0);
    bytes_ = read_file_bytes(kVeraPath);
    font_ = ttf_load_font_from_memory(bytes_.data(), static_cast<int>(bytes_.size()));
    ASSERT_NE(font_, nullptr);
    ASSERT_EQ(ttf_set_font_size(font_, 0, kSize), 0);
    canvas_ = create_bitmap(640, 120);
    expected_ = create_bitmap(640, 120);
    ASSERT_NE(canvas_, nullptr);
    ASSERT_NE(expected_, nullptr);
    clear_to_color(canvas_, kPaper());
    clear_to_color(expected_, kPaper());
    ttf_text_mode(-1);
    solid_mode();
  }

  void TearDown() override {
    ttf_text_mode(-1);
    if (canvas_) destroy_bitmap(canvas_);
    if (expected_) destroy_bitmap(expected_);
    ttf_destroy_font(font_);
  }

  // makecol packs for the current colour depth, so the colours are worked out at each call.
  static int kPaper() { return makecol(20, 40, 60); }
  static int kInk() { return makecol(255, 205, 4); }
  static int kFill() { return makecol(0, 0, 255); }

  std::vector<FT_UInt> indices_of(const char* ascii) const {
    std::vector<FT_UInt> indices;
    for (const char* c = ascii; *c; c++) indices.push_back(reference_.index_of(*c));
    return indices;
  }

  // Kept as a member so that the buffer outlasts font_, which TearDown destroys before the members
  // go.
  std::vector<unsigned char> bytes_;
  TrueTypeFont* font_ = nullptr;
  BITMAP* canvas_ = nullptr;
  BITMAP* expected_ = nullptr;
  ReferenceFace reference_{kSize};
};

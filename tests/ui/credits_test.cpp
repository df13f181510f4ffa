#include "ui/credits.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "build_settings.h"
#include "diag/codes.h"
#include "platform/wake.h"
#include "tests/ui/ui_test_support.h"
#include "ttf/ttf.h"
#include "ui/menu.h"

namespace {

struct Line {
  int y;
  int size;
  int colour;
  const char* text;
};

class CreditsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font = menu_test_font();
    ASSERT_NE(font, nullptr);
    ttf_text_mode(-1);
    main_menu.text_font = font;
    credits_logo = nullptr;
    credits_ticks = 0;
    green = makecol(123, 255, 64);
    amber = makecol(255, 205, 4);
    red = makecol(255, 0, 0);
    blue = makecol(0, 0, 255);
    clear_keybuf();
    clear_to_color(screen, blue);
    canvas = create_bitmap(kCreditsWidth, kCreditsHeight);
    ASSERT_NE(canvas, nullptr);
  }
  void TearDown() override {
    if (canvas) destroy_bitmap(canvas);
    credits_logo = nullptr;
    credits_ticks = 0;
    ttf_set_font_size(font, 0, 20);
    clear_keybuf();
  }

  // A canvas of distinct stripes, so that where it lands on the screen shows.
  void stripe_canvas() {
    for (int row = 0; row < kCreditsHeight; ++row) {
      hline(canvas, 0, row, kCreditsWidth - 1, makecol(row % 251, (row / 251) * 40, 10));
    }
  }

  // The screen rows that the canvas covers at `offset` hold its rows.
  ::testing::AssertionResult canvas_shown_at(int offset) {
    const int top = 480 - offset;
    for (int row = std::max(top, 0); row < std::min(top + kCreditsHeight, 480); ++row) {
      for (int column : {0, 320, 639}) {
        if (getpixel(screen, column, row) != getpixel(canvas, column, row - top)) {
          return ::testing::AssertionFailure() << "screen row " << row << " differs";
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  TrueTypeFont* font = nullptr;
  BITMAP* canvas = nullptr;
  int green = 0, amber = 0, red = 0, blue = 0;
};

// ---- The canvas -------------------------------------------------------------

TEST_F(CreditsTest, CanvasHoldsEveryLineAtItsPlaceSizeAndColour) {
  const Line lines[] = {
      {0, 40, green, "Bramwick 0.1 BETA"},
      {50, 40, amber, "Credits"},
      {100, 40, amber, "Quillmoor Entertainment"},
      {200, 30, red, "Programming"},
      {250, 30, amber, "MC Tarnik"},
      {350, 30, red, "Graphics"},
      {400, 30, amber, "DJ Velmarud"},
      {500, 30, red, "Music & Sounds"},
      {550, 30, amber, "DJ Brisko"},
      {650, 30, red, "Betatesting"},
      {700, 30, amber, "Quillmoor SQaD"},
      {750, 30, amber, "Lumo"},
      {1000, 30, red, kWebAddress},
      {1050, 30, red, kEmailAddress},
  };
  compose_credits(canvas, font, nullptr);
  EXPECT_EQ(ttf_get_font_height(font), 30);

  BITMAP* expected = create_bitmap(kCreditsWidth, kCreditsHeight);
  clear_bitmap(expected);
  for (const Line& line : lines) {
    ttf_set_font_size(font, 0, line.size);
    ttf_textout_centre_aa(expected, font, line.text, 320, line.y, line.colour);
  }
  EXPECT_TRUE(same_block(canvas, 0, 0, expected, kCreditsWidth, kCreditsHeight));
  destroy_bitmap(expected);

  // A few lines by hand: their colour within their band, black above them.
  EXPECT_GT(count_colour(canvas, 0, 0, 640, 40, green), 0);
  EXPECT_GT(count_colour(canvas, 0, 200, 640, 30, red), 0);
  EXPECT_TRUE(block_is(canvas, 0, 160, 640, 40, 0));
  EXPECT_GT(count_colour(canvas, 0, 250, 640, 30, amber), 0);
  EXPECT_TRUE(block_is(canvas, 0, 800, 640, 200, 0));  // no logo
  EXPECT_GT(count_colour(canvas, 0, 1050, 640, 30, red), 0);
}

TEST_F(CreditsTest, LinesAreCentredOnTheMiddle) {
  compose_credits(canvas, font, nullptr);
  // "Programming" at size 30: its ink spans about its length around x 320.
  const int length = ttf_text_length(font, "Programming");
  int left = 640;
  int right = -1;
  for (int row = 200; row < 240; ++row) {
    for (int column = 0; column < 640; ++column) {
      if (getpixel(canvas, column, row) != 0) {
        left = std::min(left, column);
        right = std::max(right, column);
      }
    }
  }
  EXPECT_NEAR(left, 320 - length / 2, 4);
  EXPECT_NEAR(right, 320 + length / 2, 4);
}

TEST_F(CreditsTest, LogoIsCentredAt800AndItsMaskStaysBlack) {
  // Odd width: the left edge is 320 - 101 / 2 = 270. Taller than 200, so it
  // covers the web address line.
  BITMAP* logo = create_bitmap(101, 240);
  const int logo_colour = makecol(0, 200, 200);
  clear_to_color(logo, logo_colour);
  rectfill(logo, 40, 40, 59, 59, makecol(255, 0, 255));
  compose_credits(canvas, font, logo);
  EXPECT_TRUE(block_is(canvas, 270, 800, 101, 40, logo_colour));
  EXPECT_TRUE(block_is(canvas, 310, 840, 20, 20, 0));
  EXPECT_TRUE(block_is(canvas, 269, 800, 1, 200, 0));
  EXPECT_TRUE(block_is(canvas, 371, 800, 1, 200, 0));
  EXPECT_TRUE(block_is(canvas, 270, 1000, 101, 40, logo_colour));
  EXPECT_TRUE(block_is(canvas, 270, 799, 101, 1, 0));
  destroy_bitmap(logo);
}

TEST_F(CreditsTest, WithoutFontOnlyTheLogoIsDrawn) {
  BITMAP* logo = create_bitmap(10, 10);
  clear_to_color(logo, blue);
  compose_credits(canvas, nullptr, logo);
  EXPECT_EQ(count_colour(canvas, 0, 0, 640, 1100, 0), 640 * 1100 - 100);
  destroy_bitmap(logo);
}

// ---- The scroll -------------------------------------------------------------

TEST_F(CreditsTest, EscEndsTheScrollAtAnyOffset) {
  stripe_canvas();
  for (int offset : {0, 1, 240, 777, 1200, 1549}) {
    clear_to_color(screen, blue);
    credits_ticks = offset;
    queue_keys({KEY_ESC});
    EXPECT_EQ(scroll_credits(canvas), offset);
    EXPECT_EQ(credits_ticks, 0);
    EXPECT_FALSE(keypressed());
    EXPECT_TRUE(canvas_shown_at(offset)) << offset;
    // At offset 0 the canvas lies just below the screen.
    if (offset == 0) {
      EXPECT_TRUE(block_is(screen, 0, 0, 640, 480, blue));
    }
  }
}

TEST_F(CreditsTest, OtherKeysAreReadAndDropped) {
  credits_ticks = 300;
  queue_keys({KEY_A, KEY_SPACE, KEY_ENTER, KEY_LEFT, KEY_ESC, KEY_B});
  EXPECT_EQ(scroll_credits(canvas), 300);
  // Ended by the ESC, after reading the four keys before it.
  ASSERT_TRUE(keypressed());
  EXPECT_EQ(readkey() >> 8, KEY_B);
}

TEST_F(CreditsTest, WithoutKeyTheScrollEndsAfter1550Ticks) {
  stripe_canvas();
  // A slow timer: the next tick comes only once the last was taken, so
  // passes without a tick come between them. The scroll starts one short of
  // its end and must still be running when the last tick comes.
  for (int start : {kCreditsScrollDistance - 20, kCreditsScrollDistance - 1}) {
    credits_ticks = start;
    std::atomic<bool> done{false};
    std::thread timer([&] {
      while (!done) {
        if (credits_ticks == 0) ++credits_ticks;
        std::this_thread::yield();
      }
    });
    const int offset = scroll_credits(canvas);
    done = true;
    timer.join();
    EXPECT_EQ(offset, kCreditsScrollDistance) << start;
    EXPECT_TRUE(canvas_shown_at(offset));
  }
}

// A timer whose ticks come in bursts (a stalled machine): each burst moves
// the canvas further than its black bottom rows. Below the canvas the screen
// must be black, never a strip of what an earlier pass drew there.
TEST_F(CreditsTest, JumpsOfTheTickCounterLeaveNothingBelowTheCanvas) {
  stripe_canvas();
  for (int jump : {14, 37, 120, 400}) {
    clear_to_color(screen, blue);
    credits_ticks = 1000;  // the canvas's lower edge just below the screen
    std::atomic<bool> done{false};
    // A burst of ticks each time the screen has used up the last one, woken
    // as the real timer wakes it.
    std::thread timer([&] {
      while (!done) {
        if (credits_ticks == 0) {
          std::this_thread::sleep_for(std::chrono::microseconds(500));  // a few passes between bursts
          credits_ticks += jump;
          wake_signal();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    });
    const int offset = scroll_credits(canvas);
    done = true;
    timer.join();
    EXPECT_GE(offset, kCreditsScrollDistance) << jump;
    EXPECT_TRUE(canvas_shown_at(offset)) << jump;
    const int below = std::max(480 - offset + kCreditsHeight, 0);
    EXPECT_TRUE(block_is(screen, 0, below, 640, 480 - below, 0))
        << "jumps of " << jump << ": something left below row " << below;
  }
}

TEST_F(CreditsTest, TicksThatPiledUpAreAllApplied) {
  for (int ticks : {1550, 2000}) {
    credits_ticks = ticks;
    EXPECT_EQ(scroll_credits(canvas), ticks);
    EXPECT_EQ(credits_ticks, 0);
  }
}

TEST_F(CreditsTest, TimerCallbackAddsOneTick) {
  credits_ticks = 5;
  credits_tick();
  EXPECT_EQ(credits_ticks, 6);
  EXPECT_EQ(BPS_TO_TIMER(kCreditsTickRate), 13257);
}

// ---- The whole screen -------------------------------------------------------

TEST_F(CreditsTest, ShowCreditsCleansUpAfterItself) {
  struct Case {
    int preset_ticks;
    bool esc;
  } cases[] = {{0, true}, {kCreditsScrollDistance, false}};
  for (const Case& c : cases) {
    clear_to_color(screen, blue);
    credits_ticks = c.preset_ticks;
    if (c.esc) {
      queue_keys({KEY_ESC});
    } else {
      clear_keybuf();
    }
    EXPECT_EQ(show_credits(font), MENU_REDRAW);
    EXPECT_TRUE(block_is(screen, 0, 0, 640, 480, 0));
    EXPECT_EQ(ttf_get_font_width(font), 20);
    EXPECT_EQ(ttf_get_font_height(font), 20);
    // The timer is gone: no tick arrives any more (at 90 Hz some would).
    const int ticks_after = credits_ticks;
    rest(100);
    EXPECT_EQ(credits_ticks, ticks_after);
  }
}

TEST_F(CreditsTest, ShowCreditsWithoutFontStillEnds) {
  queue_keys({KEY_ESC});
  EXPECT_EQ(show_credits(nullptr), MENU_REDRAW);
  EXPECT_TRUE(block_is(screen, 0, 0, 640, 480, 0));
}

}  // namespace

/*
 * Pins down the 8-bit colour arithmetic with worked values: scaling and blending of premultiplied
 * colours, conversion to straight alpha and back, and packing into a 32-bit word. Exact
 * comparisons fix the rounding, while the round trip allows a difference of one per colour
 * channel.
 */
#include "toolkit/color.hpp"

#include <gtest/gtest.h>

namespace vorflux::toolkit {
namespace {

TEST(Color, MultiplyAndBlendRoundHalfUp) {
  struct Case {
    Color32 a, b;
    float t;
    Color32 blended;
  };
  // In the first case red is 32 × 0.5 + 19 × 0.5 = 25.5, which gives 26, and alpha 167.5 gives
  // 168; truncation would fail both.
  const Case cases[] = {
      // border × (1 − e) + ok_border × e at e = 0.5
      {{32, 40, 51, 255}, {19, 69, 47, 80}, 0.5f, {26, 55, 49, 168}},
      {{32, 40, 51, 255}, {19, 69, 47, 80}, 0.0f, {32, 40, 51, 255}},
      {{32, 40, 51, 255}, {19, 69, 47, 80}, 1.0f, {19, 69, 47, 80}},
      {{0, 0, 0, 0}, {255, 255, 255, 255}, 0.25f, {64, 64, 64, 64}},
  };
  for (const Case& c : cases) EXPECT_EQ(blend(c.a, c.b, c.t), c.blended);

  // accent × 0.35 (premultiplied: every channel, alpha too)
  EXPECT_EQ(multiply({61, 220, 151, 255}, 0.35f), (Color32{21, 77, 53, 89}));
  // Factors outside 0 to 1 are accepted, but results are held in range: 220 × 2 = 440 becomes 255,
  // and a negative factor gives zero.
  EXPECT_EQ(multiply({61, 220, 151, 255}, 2.0f), (Color32{122, 255, 255, 255}));
  EXPECT_EQ(multiply({61, 220, 151, 255}, -1.0f), (Color32{0, 0, 0, 0}));
}

TEST(Color, PremultipliedToStraightAndBack) {
  struct Case {
    Color32 premul;
    Rgba8 straight;
  };
  // Straight channels are premultiplied × 255 / alpha: 100 × 255 / 128 = 199.2 gives 199. Zero
  // alpha gives all zeroes.
  const Case cases[] = {
      {{11, 14, 19, 255}, {11, 14, 19, 255}},
      {{0, 0, 0, 120}, {0, 0, 0, 120}},
      {{100, 0, 0, 128}, {199, 0, 0, 128}},
      {{14, 14, 14, 14}, {255, 255, 255, 14}},  // dark sheen: white at ~5 %
      {{8, 29, 20, 34}, {60, 218, 150, 34}},
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
      {{50, 0, 0, 10}, {255, 0, 0, 10}},  // channels above alpha are held at 255
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unpremultiply(c.premul), c.straight);
    // A channel above alpha was clipped on the way out, so it cannot come back: 50 at alpha 10
    // would return as 10.
    if (c.premul.r <= c.premul.a) {
      Color32 back = premultiply(c.straight);
      EXPECT_NEAR(back.r, c.premul.r, 1);
      EXPECT_NEAR(back.g, c.premul.g, 1);
      EXPECT_NEAR(back.b, c.premul.b, 1);
      EXPECT_EQ(back.a, c.premul.a);
    }
  }
}

TEST(Color, PackAppliesTheScopeOpacityToAlphaOnly) {
  Rgba8 c{199, 10, 20, 128};
  // Alpha sits in the top byte, then blue, green and red: 0x80, 0x14, 0x0A, 0xC7.
  EXPECT_EQ(pack(c, 1.0f), 0x80140AC7u);
  // Half opacity halves alpha: the premultiplied colour is halved whole.
  EXPECT_EQ(pack(c, 0.5f), 0x40140AC7u);
  // Only alpha is checked here; the colour bytes may hold anything at zero opacity.
  EXPECT_EQ(pack(c, 0.0f) >> 24, 0u);
}

}  // namespace
}  // namespace vorflux::toolkit

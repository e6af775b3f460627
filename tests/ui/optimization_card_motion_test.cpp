// The "Game optimization" card's animation phases at chosen times.
#include "ui/optimization_card_motion.hpp"

#include <gtest/gtest.h>

#include "ui/page_body.hpp"

namespace vorflux::card_motion {
namespace {

// The number shown is the count times the switch position, with halves going to the even number.
// When the switch is off the position is ignored, so the text is Off even while the knob is still
// sliding back.
TEST(CardMotion, StateLineCountsUpWithTheSwitch) {
  EXPECT_EQ(state_line(true, 1, 19), "On \u00b7 19 optimizations");
  EXPECT_EQ(state_line(true, 1, 0), "On \u00b7 0 optimizations");
  EXPECT_EQ(state_line(true, 0, 19), "On \u00b7 0 optimizations");
  EXPECT_EQ(state_line(true, 0.5f, 19), "On \u00b7 10 optimizations");  // 9.5, ties to even
  EXPECT_EQ(state_line(true, 0.5f, 17), "On \u00b7 8 optimizations");   // 8.5
  EXPECT_EQ(state_line(false, 1, 19), "Off");
  EXPECT_EQ(state_line(false, 0.3f, 19), "Off");
}

TEST(CardMotion, KnobSlidesAndSquashes) {
  const Rect track = Rect::from_min_size({100, 50}, kSwitchSize);
  // The knob's centre stays 19 points, half the track's height, from either end: 100 + 19 = 119
  // and 100 + 72 - 19 = 153.
  EXPECT_EQ(knob_center(track, 0), (Vec2{119, 69}));
  EXPECT_EQ(knob_center(track, 1), (Vec2{153, 69}));
  EXPECT_EQ(knob_center(track, 0.5f), (Vec2{136, 69}));
  EXPECT_EQ(knob_size(0), (Vec2{30, 30}));
  EXPECT_EQ(knob_size(1), (Vec2{30, 30}));
  // The squash s is 1 halfway and 0 at both ends. It widens the knob by 6s and flattens it by 2s,
  // so s = 0.75 gives 34.5 by 28.5.
  EXPECT_EQ(knob_size(0.5f), (Vec2{36, 28}));
  Vec2 quarter = knob_size(0.25f);  // s = 0.75
  EXPECT_FLOAT_EQ(quarter.x, 34.5f);
  EXPECT_FLOAT_EQ(quarter.y, 28.5f);
  EXPECT_FLOAT_EQ(vorflux::ease_out_cubic(0.5f), 0.875f);
  // Input outside 0 to 1 is clamped, so a late or early time cannot overshoot the end positions.
  EXPECT_EQ(vorflux::ease_out_cubic(-1), 0);
  EXPECT_EQ(vorflux::ease_out_cubic(2), 1);
}

// A ring lasts 0.55 seconds from its start, and p is the elapsed share of that. Nothing is
// returned at or beyond either end.
TEST(CardMotion, RingsSpreadAfterTheirStart) {
  EXPECT_FALSE(ring_at(0.15f, 0.15f));  // p = 0
  EXPECT_FALSE(ring_at(0.71f, 0.15f));  // p = 1: done
  EXPECT_FALSE(ring_at(0.10f, 0.32f));
  auto mid = ring_at(0.15f + 0.275f, 0.15f);  // p = 0.5, u = 0.5
  ASSERT_TRUE(mid);
  EXPECT_NEAR(mid->radius, 15 + 17 * 0.875f, 1e-4);
  EXPECT_NEAR(mid->width, 1.0f, 1e-5);
  EXPECT_NEAR(mid->alpha, 0.5f, 1e-5);
  auto second = ring_at(0.5f, 0.32f);
  ASSERT_TRUE(second);
  // Here p is 0.18 / 0.55, about 0.33, so this ring has faded less than the one at its midpoint.
  EXPECT_GT(second->alpha, 0.6f);
}

TEST(CardMotion, StreaksCrossTheCard) {
  const Rect card{{0, 0}, {340, 100}};
  // Streak 1 at t = 0 waits left of the card at full strength.
  StreakShape s0 = streak_at(0, kStreaks[0], card);
  EXPECT_FLOAT_EQ(s0.head.x, -120);
  EXPECT_FLOAT_EQ(s0.head.y, 28);
  EXPECT_FLOAT_EQ(s0.alpha, 0.9f);
  // At t = 0.5: p = 0.5, eased 0.875.
  StreakShape s1 = streak_at(0.5f, kStreaks[0], card);
  // The head travels from one streak length left of the card to one length beyond its right edge,
  // -120 to 460, which gives 387.5 here. Position follows the eased progress, while the fade
  // follows the plain one: half of 0.9.
  EXPECT_NEAR(s1.head.x, -120 * 0.125f + 460 * 0.875f, 1e-3);
  EXPECT_NEAR(s1.alpha, 0.45f, 1e-6);
  // Streak 2 has not left yet before its delay; all are gone at t = 1.
  StreakShape s2 = streak_at(0.05f, kStreaks[1], card);
  EXPECT_FLOAT_EQ(s2.head.x, -180);
  EXPECT_FLOAT_EQ(s2.head.y, 50);
  for (const Streak& s : kStreaks) {
    StreakShape end = streak_at(1, s, card);
    EXPECT_FLOAT_EQ(end.head.x, 340 + s.length);
    EXPECT_EQ(end.alpha, 0);
  }
}

TEST(CardMotion, ShadowSweepsInFromTheRight) {
  // The card does not start at the origin, so a sweep that ignored its offset would fail.
  const Rect card{{10, 20}, {350, 120}};
  Sweep start = sweep_at(0, card);
  EXPECT_EQ(start.rect.left(), 350);
  EXPECT_FLOAT_EQ(start.alpha, 0.25f);
  Sweep half = sweep_at(0.5f, card);
  // Only the left edge moves, from 350 towards 10, and is at 52.5 here. The strength falls with
  // plain time, from 0.25 to half of that.
  EXPECT_NEAR(half.rect.left(), 10 * 0.875f + 350 * 0.125f, 1e-3);
  EXPECT_EQ(half.rect.right(), 350);
  EXPECT_EQ(half.rect.top(), 20);
  EXPECT_EQ(half.rect.bottom(), 120);
  EXPECT_FLOAT_EQ(half.alpha, 0.125f);
  EXPECT_EQ(sweep_at(1, card).rect.left(), 10);
}

TEST(CardMotion, HaloAndPowerSymbol) {
  // The halo is 10 points in from each side, starts 16 below the card's top and ends 4 above its
  // bottom.
  EXPECT_EQ(halo_rect({{0, 0}, {340, 90}}), (Rect{{10, 16}, {330, 86}}));
  EXPECT_EQ(power_symbol_color(false, 0), (Color32{141, 152, 165, 255}));
  EXPECT_EQ(power_symbol_color(true, 0), (Color32{88, 100, 112, 255}));
  EXPECT_EQ(power_symbol_color(true, 1), (Color32{46, 165, 113, 255}));
  // This is halfway between the off grey and the full green, with halves rounded up: 93.5 becomes
  // 94 and 158.5 becomes 159. Switching on starts from a darker grey instead.
  EXPECT_EQ(power_symbol_color(false, 0.5f), (Color32{94, 159, 139, 255}));
}

}  // namespace
}  // namespace vorflux::card_motion

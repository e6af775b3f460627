/*
 * Computes the card's texts, shapes, alphas and colours from the on-value or the time passed,
 * keeping no state between calls.
 */
#include "ui/optimization_card_motion.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "toolkit/color.hpp"
#include "ui/page_body.hpp"

namespace vorflux::card_motion {

namespace {
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float mix(float a, float b, float t) { return a * (1 - t) + b * t; }
}  // namespace

std::string state_line(bool on, float e, std::uint64_t count) {
  if (!on) return "Off";
  // Halfway through the easing a count of 12 reads 6. Off returns above, so the number never
  // counts down.
  double shown = std::nearbyint(static_cast<double>(e) * static_cast<double>(count));
  return fmt::format("On \u00b7 {:.0f} optimizations", std::max(shown, 0.0));
}

Vec2 knob_center(const Rect& track, float q) {
  return {mix(track.left() + 19, track.right() - 19, q), track.center().y};
}

Vec2 knob_size(float q) {
  // The stretch is 0 at both ends and 1 at q = 0.5; the clamp holds it at 0 if q leaves that
  // range.
  float s = clamp01(4 * q * (1 - q));
  return {30 + 6 * s, 30 - 2 * s};
}

std::optional<Ring> ring_at(float elapsed, float start) {
  // A ring lives 0.55 seconds. For start 0.15 and elapsed 0.425, p and u are 0.5, giving radius
  // 29.875, width 1 and alpha 0.5.
  float p = clamp01((elapsed - start) / 0.55f);
  if (!(p > 0 && p < 1)) return std::nullopt;
  float u = 1 - p;
  return Ring{15 + 17 * (1 - u * u * u), 2 * u, u};
}

StreakShape streak_at(float t, const Streak& s, const Rect& card) {
  // Rescales the time left after the delay, so all streaks end together at t = 1.
  float p = clamp01((t - s.delay) / (1 - s.delay));
  float eased = ease_out_cubic(p);
  // The head ends one length past the right edge, so the tail has left the card too.
  float head_x = mix(card.left() - s.length, card.right() + s.length, eased);
  float y = card.top() + s.position * card.height();
  return {{head_x, y}, s.length, (1 - p) * s.strength};
}

Sweep sweep_at(float t, const Rect& card) {
  float eased = ease_out_cubic(t);
  // As eased rises from 0 to 1, the left edge moves from the card's right side to its left.
  float left = card.left() * eased + card.right() * (1 - eased);
  return {{{left, card.top()}, card.max}, (1 - t) * 0.25f};
}

Rect halo_rect(const Rect& card) {
  return {{card.left() + 10, card.top() + 16}, {card.right() - 10, card.bottom() - 4}};
}

Color32 power_symbol_color(bool light_theme, float q) {
  Color32 muted = light_theme ? Color32{88, 100, 112, 255} : Color32{141, 152, 165, 255};
  return toolkit::blend(muted, Color32{46, 165, 113, 255}, std::min(q, 1.0f));
}

}  // namespace vorflux::card_motion

#pragma once
// The "Game optimization" card's animations as functions of time: the
// eased on-value e (0 off, 1 on) and the seconds since the master switch
// was last clicked. Pure, so each phase can be checked at chosen times.
#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/geometry.hpp"

namespace vorflux::card_motion {

using toolkit::Color32;
using toolkit::Rect;
using toolkit::Vec2;

inline constexpr float kSwitchSeconds = 0.45f;  // the bool animation of the on state
inline constexpr float kStreakSeconds = 0.7f;   // streaks and shadow sweep
inline constexpr float kRingSeconds = 0.9f;
inline constexpr float kAnimateSeconds = 1.0f;  // frames are asked for until then
inline constexpr Vec2 kSwitchSize{72, 38};

// "On · {} optimizations" with the count scaled by e, or "Off".
std::string state_line(bool on, float e, std::uint64_t count);

// Knob centre on the track for the on-value q.
Vec2 knob_center(const Rect& track, float q);
// 30 x 30 at rest, 36 x 28 halfway.
Vec2 knob_size(float q);

struct Ring {
  float radius = 0;
  float width = 0;
  float alpha = 0;  // of the accent colour
};
// The ring that starts `start` seconds after the click, when it shows.
std::optional<Ring> ring_at(float elapsed, float start);
inline constexpr float kRingStarts[] = {0.15f, 0.32f};

struct Streak {
  float position;  // fraction of the card's height from its top
  float length;
  float delay;
  float strength;
};
inline constexpr Streak kStreaks[] = {{0.28f, 120, 0, 0.9f}, {0.5f, 180, 0.08f, 1.0f}, {0.72f, 90, 0.16f, 0.7f}};

struct StreakShape {
  Vec2 head;     // the bright end
  float length;  // the tail runs this far to the left
  float alpha;   // of the accent colour
};
// One streak at t = elapsed / 0.7 over `card`.
StreakShape streak_at(float t, const Streak& s, const Rect& card);

struct Sweep {
  Rect rect;
  float alpha;  // of the background colour
};
// The shadow that sweeps in from the right after switching off.
Sweep sweep_at(float t, const Rect& card);

// The soft light under the card while it is on.
Rect halo_rect(const Rect& card);

// The power symbol's colour: the muted grey toward the green by q.
Color32 power_symbol_color(bool light_theme, float q);

}  // namespace vorflux::card_motion

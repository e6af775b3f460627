#pragma once
// Points, rectangles and the shape parameters the painter takes. Sizes are
// in points (device-independent pixels); y grows downwards.
#include <algorithm>
#include <cmath>
#include <limits>

#include "toolkit/color.hpp"

namespace vorflux::toolkit {

struct Vec2 {
  float x = 0;
  float y = 0;
  friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend constexpr Vec2 operator*(float s, Vec2 a) { return {a.x * s, a.y * s}; }
  friend constexpr Vec2 operator/(Vec2 a, float s) { return {a.x / s, a.y / s}; }
  friend constexpr bool operator==(Vec2, Vec2) = default;
  float length() const { return std::sqrt(x * x + y * y); }
};

inline Vec2 lerp(Vec2 a, Vec2 b, float t) { return a * (1 - t) + b * t; }

// The size in points of `pixels` physical pixels at `pixels_per_point`,
// such that points × pixels_per_point, truncated as the renderers size
// their viewport, gives `pixels` back (a plain division can land one
// pixel short, and the whole window is then drawn squeezed by it).
inline float points_from_pixels(int pixels, float pixels_per_point) {
  float p = static_cast<float>(pixels) / pixels_per_point;
  while (static_cast<int>(p * pixels_per_point) < pixels) p = std::nextafter(p, std::numeric_limits<float>::infinity());
  return p;
}

struct Rect {
  Vec2 min;
  Vec2 max;

  static constexpr Rect from_min_size(Vec2 min, Vec2 size) { return {min, min + size}; }
  static constexpr Rect from_center_size(Vec2 c, Vec2 size) { return {c - size / 2, c + size / 2}; }
  // An empty rectangle that any union replaces.
  static constexpr Rect nothing() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {{inf, inf}, {-inf, -inf}};
  }
  static constexpr Rect everything() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {{-inf, -inf}, {inf, inf}};
  }

  float left() const { return min.x; }
  float right() const { return max.x; }
  float top() const { return min.y; }
  float bottom() const { return max.y; }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  Vec2 size() const { return max - min; }
  Vec2 center() const { return (min + max) / 2; }
  Vec2 left_top() const { return min; }
  Vec2 right_top() const { return {max.x, min.y}; }
  Vec2 left_bottom() const { return {min.x, max.y}; }
  Vec2 right_bottom() const { return max; }
  bool is_positive() const { return max.x > min.x && max.y > min.y; }
  bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  bool intersects(const Rect& o) const {
    return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
  }
  Rect expand(float d) const { return {{min.x - d, min.y - d}, {max.x + d, max.y + d}}; }
  Rect shrink(float d) const { return expand(-d); }
  Rect translate(Vec2 d) const { return {min + d, max + d}; }
  Rect intersect(const Rect& o) const {
    return {{std::max(min.x, o.min.x), std::max(min.y, o.min.y)},
            {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
  }
  Rect union_with(const Rect& o) const {
    return {{std::min(min.x, o.min.x), std::min(min.y, o.min.y)},
            {std::max(max.x, o.max.x), std::max(max.y, o.max.y)}};
  }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// Radius of each corner: north-west, north-east, south-west, south-east.
struct CornerRadius {
  float nw = 0, ne = 0, sw = 0, se = 0;
  static constexpr CornerRadius same(float r) { return {r, r, r, r}; }
  CornerRadius operator+(float d) const { return {nw + d, ne + d, sw + d, se + d}; }
  friend constexpr bool operator==(const CornerRadius&, const CornerRadius&) = default;
};

// Each radius held within 0 and half the shorter side, so a 22-high pill
// with radius 99 has round ends of radius 11.
CornerRadius clamp_radius(CornerRadius r, const Rect& rect);

struct Stroke {
  float width = 0;
  Color32 color;
  bool is_visible() const { return width > 0 && color.a > 0; }
};

enum class StrokeKind { Inside, Middle, Outside };

// A drop shadow: the rectangle moved by `offset`, grown by `spread` and
// blurred over `blur` points.
struct Shadow {
  Vec2 offset;
  float blur = 0;
  float spread = 0;
  Color32 color;
  bool is_visible() const { return color.a > 0; }
};

struct Margin {
  float left = 0, right = 0, top = 0, bottom = 0;
  static constexpr Margin same(float m) { return {m, m, m, m}; }
  static constexpr Margin symmetric(float x, float y) { return {x, x, y, y}; }
  Vec2 sum() const { return {left + right, top + bottom}; }
  Vec2 left_top() const { return {left, top}; }
};

enum class Align { Min, Center, Max };

// Horizontal and vertical alignment, e.g. the anchor point of an area.
struct Align2 {
  Align x = Align::Min;
  Align y = Align::Min;
  static constexpr Align2 left_top() { return {Align::Min, Align::Min}; }
  static constexpr Align2 center_center() { return {Align::Center, Align::Center}; }
  static constexpr Align2 center_bottom() { return {Align::Center, Align::Max}; }
  static constexpr Align2 center_top() { return {Align::Center, Align::Min}; }
  static constexpr Align2 left_center() { return {Align::Min, Align::Center}; }
  static constexpr Align2 right_center() { return {Align::Max, Align::Center}; }
  // The rectangle of `size` placed at this alignment inside `frame`.
  Rect align_size_within(Vec2 size, const Rect& frame) const {
    auto place = [](Align a, float lo, float hi, float s) {
      return a == Align::Min ? lo : a == Align::Max ? hi - s : (lo + hi - s) / 2;
    };
    Vec2 min{place(x, frame.min.x, frame.max.x, size.x), place(y, frame.min.y, frame.max.y, size.y)};
    return Rect::from_min_size(min, size);
  }
  // The rectangle of `size` whose anchor point (this alignment) is `pos`.
  Rect anchor_size(Vec2 pos, Vec2 size) const {
    auto start = [](Align a, float p, float s) { return a == Align::Min ? p : a == Align::Max ? p - s : p - s / 2; };
    return Rect::from_min_size({start(x, pos.x, size.x), start(y, pos.y, size.y)}, size);
  }
};

inline Rect expand_by(const Rect& r, const Margin& m) {
  return {{r.min.x - m.left, r.min.y - m.top}, {r.max.x + m.right, r.max.y + m.bottom}};
}
inline Rect shrink_by(const Rect& r, const Margin& m) {
  return {{r.min.x + m.left, r.min.y + m.top}, {r.max.x - m.right, r.max.y - m.bottom}};
}

}  // namespace vorflux::toolkit

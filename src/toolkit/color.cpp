/*
 * Does byte arithmetic on colours, converting between premultiplied and straight alpha and packing
 * the straight form for the renderers.
 */
#include "toolkit/color.hpp"

#include <algorithm>
#include <cmath>

namespace vorflux::toolkit {
namespace {

// Adding a half makes the truncating cast round: 99.6 becomes 100.1 and then 100.
uint8_t channel(float v) { return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

}  // namespace

Color32 multiply(Color32 c, float factor) {
  return {channel(c.r * factor), channel(c.g * factor), channel(c.b * factor), channel(c.a * factor)};
}

Color32 blend(Color32 a, Color32 b, float t) {
  auto mix = [t](uint8_t x, uint8_t y) { return channel(x * (1 - t) + y * t); };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

Color32 premultiply(Rgba8 s) {
  if (s.a == 255) return {s.r, s.g, s.b, 255};
  // Adding 127 rounds the division: 200 at alpha 128 is 25727 / 255, giving 100.
  auto mul = [a = s.a](uint8_t v) { return static_cast<uint8_t>((v * a + 127) / 255); };
  return {mul(s.r), mul(s.g), mul(s.b), s.a};
}

Rgba8 unpremultiply(Color32 c) {
  if (c.a == 255) return {c.r, c.g, c.b, 255};
  if (c.a == 0) return {0, 0, 0, 0};
  auto div = [a = c.a](uint8_t v) {
    // A channel above its alpha would overflow the byte: 200 at alpha 100 gives 510, held at 255.
    return static_cast<uint8_t>(std::min(255, (v * 255 + a / 2) / a));
  };
  return {div(c.r), div(c.g), div(c.b), c.a};
}

uint32_t pack(Rgba8 c, float opacity) {
  uint32_t a = c.a;
  if (opacity < 1.0f) a = static_cast<uint32_t>(std::clamp(c.a * opacity + 0.5f, 0.0f, 255.0f));
  return static_cast<uint32_t>(c.r) | (static_cast<uint32_t>(c.g) << 8) |
         (static_cast<uint32_t>(c.b) << 16) | (a << 24);
}

}  // namespace vorflux::toolkit

#pragma once
// Colours as the interface gives them: red, green, blue and alpha bytes with
// the colour channels premultiplied by alpha. The renderers blend straight
// alpha, so colours are converted when a shape is submitted; per-area
// opacity and disabled scopes scale alpha at that moment.
#include <cstdint>

namespace vorflux::toolkit {

struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  static constexpr Color32 transparent() { return {0, 0, 0, 0}; }
  static constexpr Color32 white() { return {255, 255, 255, 255}; }
  static constexpr Color32 black() { return {0, 0, 0, 255}; }
  friend constexpr bool operator==(Color32, Color32) = default;
};

// Straight (not premultiplied) colour, as vertices carry it.
struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  friend constexpr bool operator==(Rgba8, Rgba8) = default;
};

// All four channels times `factor`, each rounded and held within 0..255.
Color32 multiply(Color32 c, float factor);

// Per channel a * (1 - t) + b * t, plus 0.5, clamped to 0..255, truncated.
Color32 blend(Color32 a, Color32 b, float t);

// Premultiplies a straight colour, rounding each channel to the nearest.
Color32 premultiply(Rgba8 straight);

// The straight colour that blends like `c` (fully transparent gives 0,0,0,0).
Rgba8 unpremultiply(Color32 c);

// Straight colour with alpha scaled by `opacity`, packed as the renderers
// take it (R in the low byte).
uint32_t pack(Rgba8 c, float opacity);

}  // namespace vorflux::toolkit

#pragma once
#include <array>
#include <cstdint>

namespace vorflux {

// The 64x64 window icon: straight-alpha RGBA, rows from the top. The same
// pixels become the texture "logo".
inline constexpr int kLogoEdge = 64;
extern const std::array<std::uint8_t, 64 * 64 * 4> kLogoRgba;

}  // namespace vorflux

#pragma once
// How much of its monitor a window covers.
#include <cstdint>

namespace vorflux {

struct ScreenRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

// The intersection's area over the monitor's area (at least 1), at most 1,
// in 32-bit floats.
float window_coverage(const ScreenRect& window, const ScreenRect& monitor);

// The window reaches every edge of the monitor or beyond.
bool window_fullscreen(const ScreenRect& window, const ScreenRect& monitor);

}  // namespace vorflux

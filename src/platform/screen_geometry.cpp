/*
 * Compares a window's rectangle with its monitor's, as a covered fraction and as a yes-or-no test.
 */
#include "platform/screen_geometry.hpp"

#include <algorithm>

namespace vorflux {

float window_coverage(const ScreenRect& w, const ScreenRect& m) {
  // 64-bit differences: rectangles far off screen must not overflow.
  std::int64_t width = std::int64_t{std::min(w.right, m.right)} - std::max(w.left, m.left);
  std::int64_t height = std::int64_t{std::min(w.bottom, m.bottom)} - std::max(w.top, m.top);
  // Rectangles that do not meet give negative differences; unclamped, two negatives would multiply
  // into a positive area.
  width = std::max<std::int64_t>(width, 0);
  height = std::max<std::int64_t>(height, 0);
  float area = static_cast<float>(width) * static_cast<float>(height);
  float monitor = static_cast<float>(std::int64_t{m.right} - m.left) *
                  static_cast<float>(std::int64_t{m.bottom} - m.top);
  // The lower bound of 1 prevents a division by zero for an empty monitor rectangle.
  return std::min(area / std::max(monitor, 1.0f), 1.0f);
}

bool window_fullscreen(const ScreenRect& w, const ScreenRect& m) {
  return w.left <= m.left && w.top <= m.top && w.right >= m.right && w.bottom >= m.bottom;
}

}  // namespace vorflux

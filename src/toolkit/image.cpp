/*
 * Copies an image into a texture two texels larger each way, reading every output texel through
 * clamped source coordinates.
 */
#include "toolkit/image.hpp"

#include <algorithm>
#include <cstring>

namespace vorflux::toolkit {

PaddedImage pad_edges(const ColorImage& image) {
  PaddedImage out;
  const int w = std::max(1, image.width), h = std::max(1, image.height);
  out.width = w + 2;
  out.height = h + 2;
  out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
  static const uint8_t none[4] = {};
  auto src = [&](int x, int y) -> const uint8_t* {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    // Texels past the end of a short buffer read as transparent black; a zero-sized image counts
    // as 1 by 1.
    return i + 4 <= image.rgba.size() ? image.rgba.data() + i : none;
  };
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      size_t o = (static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)) * 4;
      std::memcpy(out.rgba.data() + o, src(x - 1, y - 1), 4);
    }
  // A 2 by 2 image gives a 4 by 4 texture with uv from 0.25 to 0.75.
  out.uv = {{1.0f / static_cast<float>(out.width), 1.0f / static_cast<float>(out.height)},
            {static_cast<float>(w + 1) / static_cast<float>(out.width),
             static_cast<float>(h + 1) / static_cast<float>(out.height)}};
  return out;
}

}  // namespace vorflux::toolkit

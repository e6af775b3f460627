#pragma once
// Image helpers shared by the renderers.
#include <cstdint>
#include <vector>

#include "toolkit/context.hpp"

namespace vorflux::toolkit {

// A copy of `image` with a one-texel border that repeats its edge texels.
// A sampler that wraps then samples the image part exactly like one that
// clamps to the edge (the Direct3D 12 backend's static sampler wraps).
struct PaddedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  Rect uv;  // the image's part of the padded texture
};
PaddedImage pad_edges(const ColorImage& image);

}  // namespace vorflux::toolkit

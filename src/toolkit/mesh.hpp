#pragma once
// Triangle meshes for the painter's shapes, built without the renderer so
// they can be checked on their own. Fills are "feathered": an inner ring in
// the full colour and an outer ring that fades to transparent, `feather`
// points apart and centred on the outline. One pixel of feather gives
// anti-aliased edges; a wide feather gives the blurred rectangles and shadows.
#include <cstdint>
#include <span>
#include <vector>

#include "toolkit/color.hpp"
#include "toolkit/geometry.hpp"

namespace vorflux::toolkit {

struct Vertex {
  Vec2 pos;
  Vec2 uv;
  Rgba8 color;  // straight alpha
};

struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  void clear() {
    vertices.clear();
    indices.clear();
  }
};

// Texture coordinates for a filled shape: positions inside `from` map
// linearly onto `to`. Without a map every vertex gets `white_uv`.
struct UvMap {
  Rect from;
  Rect to;
  Vec2 map(Vec2 p) const;
};

// Outline of a rounded rectangle, clockwise on screen, starting at the top
// left. `pixel` is the size of one physical pixel in points and sets how
// finely the corners are cut. Radii are clamped first (clamp_radius).
void rounded_rect_path(const Rect& rect, CornerRadius radius, float pixel, std::vector<Vec2>& out);

void circle_path(Vec2 center, float radius, float pixel, std::vector<Vec2>& out);

// Fills a convex closed path (either winding).
void fill_convex(Mesh& mesh, std::span<const Vec2> path, Color32 color, float feather, Vec2 white_uv,
                 const UvMap* uv = nullptr);

// What a blurred rectangle turns into: the blur width held below the
// shorter side (a wider feather would fold the inner ring), the radii grown
// by half of it, and the feather used for the fill.
struct BlurredRect {
  CornerRadius radius;
  float feather = 0;
};
BlurredRect blurred_rect(const Rect& rect, CornerRadius radius, float blur_width, float pixel);

// The rectangle a drop shadow paints: moved by the offset, grown by the
// spread (radii too), blurred over the shadow's blur.
struct ShadowRect {
  Rect rect;
  CornerRadius radius;
  float blur = 0;
};
ShadowRect shadow_rect(const Shadow& shadow, const Rect& rect, CornerRadius radius);

// A quad of four corners with a colour each, drawn as the triangles 0-1-2
// and 0-2-3. A fully transparent corner takes the colour of a neighbouring
// corner at alpha 0, so the fade blends like premultiplied colours.
void gradient_quad(Mesh& mesh, const Vec2 (&corners)[4], const Color32 (&colors)[4], Vec2 white_uv);

}  // namespace vorflux::toolkit

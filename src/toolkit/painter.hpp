#pragma once
// Drawing over Dear ImGui's draw lists. Colours are premultiplied; each
// shape is converted when submitted, with the alpha of the current scope
// (per-area opacity, disabled content) applied.
#include <optional>
#include <span>
#include <string_view>

#include "toolkit/context.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/mesh.hpp"

struct ImDrawList;

namespace vorflux::toolkit {

class Painter {
 public:
  Painter(Context& ctx, ImDrawList* list, Rect clip);

  Context& ctx() const { return *ctx_; }
  ImDrawList* draw_list() const { return list_; }
  Rect clip_rect() const { return clip_; }
  void set_clip_rect(const Rect& r) { clip_ = r; }
  // A painter clipped to the intersection with `r`.
  Painter with_clip_rect(const Rect& r) const;
  float pixel() const;  // one physical pixel in points
  Vec2 round_to_pixel(Vec2 p) const;

  void rect_filled(const Rect& r, CornerRadius radius, Color32 fill) const;
  // Edges fade out over `blur_width` points, centred on the outline.
  void rect_blurred(const Rect& r, CornerRadius radius, Color32 fill, float blur_width) const;
  void rect_stroke(const Rect& r, CornerRadius radius, Stroke stroke, StrokeKind kind = StrokeKind::Inside) const;
  void rect(const Rect& r, CornerRadius radius, Color32 fill, Stroke stroke,
            StrokeKind kind = StrokeKind::Inside) const;
  void shadow(const Rect& r, CornerRadius radius, const Shadow& shadow) const;
  void circle_filled(Vec2 center, float radius, Color32 fill) const;
  void circle_stroke(Vec2 center, float radius, Stroke stroke) const;
  void line_segment(Vec2 a, Vec2 b, Stroke stroke) const;
  void line(std::span<const Vec2> points, Stroke stroke) const;  // open polyline
  void closed_line(std::span<const Vec2> points, Stroke stroke) const;
  void convex_polygon(std::span<const Vec2> points, Color32 fill, Stroke stroke = {}) const;
  void gradient_quad(const Vec2 (&corners)[4], const Color32 (&colors)[4]) const;
  // The part `uv` of a texture over `r`, tinted (white leaves it as is),
  // corners rounded.
  void image(const TextureHandle& texture, const Rect& r, Rect uv = {{0, 0}, {1, 1}},
             Color32 tint = Color32::white(), CornerRadius radius = {}) const;
  // Text laid out beforehand; `color` replaces the galley's own colour.
  void galley(Vec2 pos, const Galley& galley, std::optional<Color32> color = {}) const;
  // One line of text placed by its anchor; returns where it went.
  Rect text(Vec2 pos, Align2 anchor, std::string_view text, const FontId& font, Color32 color) const;
  void mesh(const Mesh& mesh, const TextureHandle* texture = nullptr) const;

 private:
  void submit(const Mesh& mesh, const TextureHandle* texture) const;
  Context* ctx_;
  ImDrawList* list_;
  Rect clip_;
};

}  // namespace vorflux::toolkit

/*
 * Turns shapes, text and textured images into vertices on an ImGui draw list. Filled shapes build
 * an outline, triangulate it into per-thread scratch buffers and hand the mesh to submit; strokes
 * end in line or closed_line, and text writes glyph quads directly. All of these put the painter's
 * clip on the list, write straight alpha colours scaled by the current ImGui style alpha, and
 * restore the list's clip and texture afterwards.
 */
#include "toolkit/painter.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace vorflux::toolkit {
namespace {

ImVec2 im(Vec2 v) { return {v.x, v.y}; }

// Read when a shape is submitted, so opacity or disabling on ImGui's style stack affects what is
// painted while it is pushed. Without an ImGui context the factor is 1.
float scope_alpha() { return ImGui::GetCurrentContext() ? ImGui::GetStyle().Alpha : 1.0f; }

// Pushes the painter's clip onto the draw list for one shape.
class ClipScope {
 public:
  // Infinite clips are cut to a million points each way, which keeps the numbers on the draw list
  // finite. Nothing is pushed when the list already has this clip, so neighbouring shapes can
  // share a draw command. The false argument replaces the list's clip instead of intersecting with
  // it, which lets a painter reach outside the window's own clip.
  ClipScope(ImDrawList* list, const Rect& clip) : list_(list) {
    ImVec4 cur = list->_CmdHeader.ClipRect;
    Rect c = clip.intersect(Rect::from_min_size({-1e6f, -1e6f}, {2e6f, 2e6f}));
    if (cur.x != c.min.x || cur.y != c.min.y || cur.z != c.max.x || cur.w != c.max.y) {
      list->PushClipRect(im(c.min), im(c.max), false);
      pushed_ = true;
    }
  }
  ~ClipScope() {
    if (pushed_) list_->PopClipRect();
  }
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;

 private:
  ImDrawList* list_;
  bool pushed_ = false;
};

// Scratch storage reused from shape to shape. A shape clears a buffer before filling it and is
// done with it before the next shape starts; one pair per thread keeps painters on different
// threads apart.
thread_local std::vector<Vec2> t_path;
thread_local Mesh t_mesh;

}  // namespace

Painter::Painter(Context& ctx, ImDrawList* list, Rect clip) : ctx_(&ctx), list_(list), clip_(clip) {}

Painter Painter::with_clip_rect(const Rect& r) const {
  Painter p = *this;
  p.clip_ = clip_.intersect(r);
  return p;
}

float Painter::pixel() const { return 1.0f / std::max(0.01f, ctx_->pixels_per_point()); }

Vec2 Painter::round_to_pixel(Vec2 p) const {
  float s = ctx_->pixels_per_point();
  return {std::round(p.x * s) / s, std::round(p.y * s) / s};
}

void Painter::submit(const Mesh& mesh, const TextureHandle* texture) const {
  if (mesh.indices.empty() || !list_) return;
  if (!clip_.is_positive()) return;
  ClipScope clip(list_, clip_);
  const bool own_texture = texture && texture->id != list_->_CmdHeader.TextureId;
  if (own_texture) list_->PushTextureID(texture->id);
  const float alpha = scope_alpha();
  // Large meshes go in pieces that 16-bit indices can address.
  list_->PrimReserve(static_cast<int>(mesh.indices.size()), static_cast<int>(mesh.vertices.size()));
  // PrimReserve may start a new vertex offset and reset the running index, so the base is read
  // after it. PrimWriteVtx advances the same index, so the base is read before the vertices go in.
  // With a base of 100, mesh index 2 becomes 102.
  const ImDrawIdx base = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
  for (const Vertex& v : mesh.vertices) list_->PrimWriteVtx(im(v.pos), im(v.uv), pack(v.color, alpha));
  for (uint32_t i : mesh.indices) list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
  if (own_texture) list_->PopTextureID();
}

void Painter::mesh(const Mesh& m, const TextureHandle* texture) const { submit(m, texture); }

void Painter::rect_filled(const Rect& r, CornerRadius radius, Color32 fill) const {
  if (fill.a == 0 || !r.is_positive()) return;
  t_path.clear();
  rounded_rect_path(r, radius, pixel(), t_path);
  t_mesh.clear();
  fill_convex(t_mesh, t_path, fill, pixel(), {list_->_Data->TexUvWhitePixel.x, list_->_Data->TexUvWhitePixel.y});
  submit(t_mesh, nullptr);
}

void Painter::rect_blurred(const Rect& r, CornerRadius radius, Color32 fill, float blur_width) const {
  if (fill.a == 0 || !r.is_positive()) return;
  // The path keeps the size of r; just the radii and the feather come from here. As the fade is
  // centred on the outline, a feather of 10 reaches 5 points outside r and 5 inside.
  BlurredRect b = blurred_rect(r, radius, blur_width, pixel());
  t_path.clear();
  rounded_rect_path(r, b.radius, pixel(), t_path);
  t_mesh.clear();
  fill_convex(t_mesh, t_path, fill, b.feather, {list_->_Data->TexUvWhitePixel.x, list_->_Data->TexUvWhitePixel.y});
  submit(t_mesh, nullptr);
}

void Painter::shadow(const Rect& r, CornerRadius radius, const Shadow& s) const {
  if (!s.is_visible()) return;
  ShadowRect sr = shadow_rect(s, r, radius);
  rect_blurred(sr.rect, sr.radius, s.color, sr.blur);
}

void Painter::rect_stroke(const Rect& r, CornerRadius radius, Stroke stroke, StrokeKind kind) const {
  if (!stroke.is_visible()) return;
  // Shifts the centre line by half the width, so the stroke lies wholly on the chosen side. A 2
  // point inside stroke on an edge from 0 to 100 follows 1 to 99 and covers 0 to 2 at the left.
  // The radii get the same shift, which keeps the corner arcs concentric with the rectangle's.
  float d = kind == StrokeKind::Inside ? -stroke.width / 2 : kind == StrokeKind::Outside ? stroke.width / 2 : 0;
  Rect path_rect = r.expand(d);
  if (path_rect.width() < 0 || path_rect.height() < 0) return;
  t_path.clear();
  rounded_rect_path(path_rect, radius + d, pixel(), t_path);
  closed_line(t_path, stroke);
}

void Painter::rect(const Rect& r, CornerRadius radius, Color32 fill, Stroke stroke, StrokeKind kind) const {
  rect_filled(r, radius, fill);
  rect_stroke(r, radius, stroke, kind);
}

void Painter::circle_filled(Vec2 c, float radius, Color32 fill) const {
  if (fill.a == 0 || radius <= 0) return;
  t_path.clear();
  circle_path(c, radius, pixel(), t_path);
  t_mesh.clear();
  fill_convex(t_mesh, t_path, fill, pixel(), {list_->_Data->TexUvWhitePixel.x, list_->_Data->TexUvWhitePixel.y});
  submit(t_mesh, nullptr);
}

void Painter::circle_stroke(Vec2 c, float radius, Stroke stroke) const {
  if (!stroke.is_visible() || radius <= 0) return;
  t_path.clear();
  circle_path(c, radius, pixel(), t_path);
  closed_line(t_path, stroke);
}

void Painter::line_segment(Vec2 a, Vec2 b, Stroke stroke) const {
  Vec2 pts[2] = {a, b};
  line(pts, stroke);
}

void Painter::line(std::span<const Vec2> points, Stroke stroke) const {
  if (!stroke.is_visible() || points.size() < 2 || !list_ || !clip_.is_positive()) return;
  ClipScope clip(list_, clip_);
  std::vector<ImVec2> pts(points.size());
  for (size_t i = 0; i < points.size(); ++i) pts[i] = im(points[i]);
  // ImGui blends straight alpha, so the premultiplied stroke colour is converted before the
  // scope's alpha is applied.
  list_->AddPolyline(pts.data(), static_cast<int>(pts.size()), pack(unpremultiply(stroke.color), scope_alpha()), 0,
                     stroke.width);
}

void Painter::closed_line(std::span<const Vec2> points, Stroke stroke) const {
  if (!stroke.is_visible() || points.size() < 2 || !list_ || !clip_.is_positive()) return;
  ClipScope clip(list_, clip_);
  std::vector<ImVec2> pts(points.size());
  for (size_t i = 0; i < points.size(); ++i) pts[i] = im(points[i]);
  list_->AddPolyline(pts.data(), static_cast<int>(pts.size()), pack(unpremultiply(stroke.color), scope_alpha()),
                     ImDrawFlags_Closed, stroke.width);
}

void Painter::convex_polygon(std::span<const Vec2> points, Color32 fill, Stroke stroke) const {
  // A fill needs three points while closed_line accepts two, so the two are tested apart. The
  // outline is drawn second and lies on top of the fill.
  if (fill.a != 0 && points.size() >= 3) {
    t_mesh.clear();
    fill_convex(t_mesh, points, fill, pixel(), {list_->_Data->TexUvWhitePixel.x, list_->_Data->TexUvWhitePixel.y});
    submit(t_mesh, nullptr);
  }
  closed_line(points, stroke);
}

void Painter::gradient_quad(const Vec2 (&corners)[4], const Color32 (&colors)[4]) const {
  t_mesh.clear();
  toolkit::gradient_quad(t_mesh, corners, colors, {list_->_Data->TexUvWhitePixel.x, list_->_Data->TexUvWhitePixel.y});
  submit(t_mesh, nullptr);
}

void Painter::image(const TextureHandle& texture, const Rect& r, Rect uv, Color32 tint, CornerRadius radius) const {
  if (!texture.id || tint.a == 0 || !r.is_positive()) return;
  // Texture coordinates of the image inside the (possibly padded) texture.
  Rect tuv{{texture.uv.min.x + uv.min.x * texture.uv.width(), texture.uv.min.y + uv.min.y * texture.uv.height()},
           {texture.uv.min.x + uv.max.x * texture.uv.width(), texture.uv.min.y + uv.max.y * texture.uv.height()}};
  // tuv places `uv` inside the part of the texture that the image occupies: if that part spans 0
  // to 0.5, a `uv` of 0.5 to 1 becomes 0.25 to 0.5. With a map given, the empty white_uv passed
  // below is not used.
  UvMap map{r, tuv};
  t_path.clear();
  rounded_rect_path(r, radius, pixel(), t_path);
  t_mesh.clear();
  fill_convex(t_mesh, t_path, tint, pixel(), {}, &map);
  submit(t_mesh, &texture);
}

void Painter::galley(Vec2 pos, const Galley& g, std::optional<Color32> color) const {
  if (!g.face.font || !list_ || !clip_.is_positive()) return;
  const Color32 c = color ? *color : g.format.color;
  if (c.a == 0) return;
  ClipScope clip(list_, clip_);
  ImFont* font = g.face.font;
  ImTextureID atlas = font->ContainerAtlas->TexID;
  const bool own_texture = atlas != list_->_CmdHeader.TextureId;
  if (own_texture) list_->PushTextureID(atlas);
  const uint32_t col = pack(unpremultiply(c), scope_alpha());
  const float s = g.face.scale;
  const float ppp = ctx_->pixels_per_point();
  // Glyphs sit on whole pixels.
  auto snap = [ppp](float v) { return std::round(v * ppp) / ppp; };
  // The reservation must match what PrimRectUV writes, four vertices and six indices per glyph, so
  // invisible glyphs such as spaces are left out of both the count and the drawing loop.
  int visible = 0;
  for (const auto& gl : g.glyphs)
    if (gl.glyph->Visible) ++visible;
  list_->PrimReserve(visible * 6, visible * 4);
  for (const auto& gl : g.glyphs) {
    const ImFontGlyph* f = gl.glyph;
    if (!f->Visible) continue;
    const Galley::Row& row = g.rows[gl.row];
    float x = snap(pos.x + gl.x);
    float y = snap(pos.y + row.y + (row.height - g.face.line_height) / 2);
    list_->PrimRectUV({x + f->X0 * s, y + f->Y0 * s}, {x + f->X1 * s, y + f->Y1 * s}, {f->U0, f->V0}, {f->U1, f->V1},
                      col);
  }
  if (own_texture) list_->PopTextureID();
  // Underlines wait until the atlas is popped, because line_segment draws with the list's own
  // texture.
  if (g.format.underline) {
    Stroke st{1.0f, c};
    for (size_t i = 0; i < g.rows.size(); ++i) {
      Rect rr = g.row_rect(i).translate(pos);
      const Galley::Row& row = g.rows[i];
      float base = pos.y + row.y + (row.height - g.face.line_height) / 2 + font->Ascent * s;
      // The half pixel puts the line's centre in the middle of a pixel row. At one pixel per point
      // a baseline of 20.3 snaps to 21 and becomes 21.5, so the 1 point line fills 21 to 22
      // sharply.
      float y = snap(base + 1.0f) + 0.5f / ppp;
      line_segment({rr.min.x, y}, {rr.max.x, y}, st);
    }
  }
}

Rect Painter::text(Vec2 pos, Align2 anchor, std::string_view text, const FontId& font, Color32 color) const {
  Galley g = layout_text(ctx_->fonts(), text, {font, color});
  Rect r = anchor.anchor_size(pos, g.size);
  galley(r.min, g);
  return r;
}

}  // namespace vorflux::toolkit

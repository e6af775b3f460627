/*
 * Turns rounded rectangles and circles into closed point paths, and convex paths and gradient
 * quads into triangles. Path functions append to the caller's vector, and fills append to the
 * caller's mesh with indices offset by its current vertex count, so calls can be stacked. Vertices
 * carry unpremultiplied colours, which lets a transparent vertex keep the hue of its opaque
 * neighbour and fade without darkening.
 */
#include "toolkit/mesh.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorflux::toolkit {

CornerRadius clamp_radius(CornerRadius r, const Rect& rect) {
  // An inverted rectangle gives a limit of 0, which keeps the clamp bounds in order.
  float limit = std::max(0.0f, std::min(rect.width(), rect.height()) * 0.5f);
  auto c = [limit](float v) { return std::clamp(v, 0.0f, limit); };
  return {c(r.nw), c(r.ne), c(r.sw), c(r.se)};
}

Vec2 UvMap::map(Vec2 p) const {
  // A source rectangle without width or height maps to the target's minimum edge instead of
  // dividing by zero.
  float tx = from.width() != 0 ? (p.x - from.min.x) / from.width() : 0;
  float ty = from.height() != 0 ? (p.y - from.min.y) / from.height() : 0;
  return {to.min.x + tx * to.width(), to.min.y + ty * to.height()};
}

namespace {

int arc_segments(float radius, float pixel, float angle) {
  // Keep the chord's distance from the arc below about a quarter pixel.
  float r_px = radius / std::max(pixel, 1e-3f);
  if (r_px <= 0.5f) return 1;
  // Radius 10 at pixel 1 gives a step of about 0.448 radians, so a quarter circle takes 4
  // segments.
  float step = 2.0f * std::acos(std::max(0.0f, 1.0f - 0.25f / r_px));
  int n = static_cast<int>(std::ceil(angle / std::max(step, 1e-3f)));
  return std::clamp(n, 1, 64);
}

void add_arc(std::vector<Vec2>& out, Vec2 c, float r, float a0, float a1, float pixel) {
  if (r <= 0) {
    out.push_back(c);
    return;
  }
  int n = arc_segments(r, pixel, std::abs(a1 - a0));
  for (int i = 0; i <= n; ++i) {
    float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(n);
    out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
}

// Drops points that repeat their predecessor (round ends of a pill meet).
void dedupe(std::vector<Vec2>& pts, size_t from) {
  size_t w = from;
  for (size_t i = from; i < pts.size(); ++i) {
    if (w > from && std::abs(pts[i].x - pts[w - 1].x) < 1e-4f && std::abs(pts[i].y - pts[w - 1].y) < 1e-4f)
      continue;
    pts[w++] = pts[i];
  }
  pts.resize(w);
  while (pts.size() - from > 1 && std::abs(pts.back().x - pts[from].x) < 1e-4f &&
         std::abs(pts.back().y - pts[from].y) < 1e-4f)
    pts.pop_back();
}

}  // namespace

void rounded_rect_path(const Rect& rect, CornerRadius radius, float pixel, std::vector<Vec2>& out) {
  constexpr float pi = std::numbers::pi_v<float>;
  CornerRadius r = clamp_radius(radius, rect);
  size_t start = out.size();
  // With y downwards, rising angles run clockwise on screen, so the corners follow as north-west,
  // north-east, south-east, south-west. Any other order would cross the outline.
  add_arc(out, {rect.min.x + r.nw, rect.min.y + r.nw}, r.nw, pi, 1.5f * pi, pixel);
  add_arc(out, {rect.max.x - r.ne, rect.min.y + r.ne}, r.ne, 1.5f * pi, 2.0f * pi, pixel);
  add_arc(out, {rect.max.x - r.se, rect.max.y - r.se}, r.se, 0.0f, 0.5f * pi, pixel);
  add_arc(out, {rect.min.x + r.sw, rect.max.y - r.sw}, r.sw, 0.5f * pi, pi, pixel);
  dedupe(out, start);
}

void circle_path(Vec2 center, float radius, float pixel, std::vector<Vec2>& out) {
  constexpr float pi = std::numbers::pi_v<float>;
  size_t start = out.size();
  int n = std::max(8, arc_segments(radius, pixel, 2 * pi));
  for (int i = 0; i < n; ++i) {
    float a = 2 * pi * static_cast<float>(i) / static_cast<float>(n);
    out.push_back({center.x + radius * std::cos(a), center.y + radius * std::sin(a)});
  }
  dedupe(out, start);
}

void fill_convex(Mesh& mesh, std::span<const Vec2> path, Color32 color, float feather, Vec2 white_uv,
                 const UvMap* uv) {
  const size_t n = path.size();
  if (n < 3 || color.a == 0) return;
  const Rgba8 in = unpremultiply(color);
  const Rgba8 out{in.r, in.g, in.b, 0};
  auto uv_of = [&](Vec2 p) { return uv ? uv->map(p) : white_uv; };
  const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());

  if (feather <= 0) {
    for (Vec2 p : path) mesh.vertices.push_back({p, uv_of(p), in});
    // A fan from the first vertex, which covers the shape correctly only if the path is convex.
    for (uint32_t i = 1; i + 1 < n; ++i) mesh.indices.insert(mesh.indices.end(), {base, base + i, base + i + 1});
    return;
  }

  // Outward normals follow from the winding.
  float area = 0;
  for (size_t i = 0; i < n; ++i) {
    Vec2 a = path[i], b = path[(i + 1) % n];
    area += a.x * b.y - b.x * a.y;
  }
  // A rectangle listed clockwise on screen has positive area, and its top edge (1, 0) gets the
  // normal (0, -1), which points up and out.
  const float sign = area >= 0 ? 1.0f : -1.0f;
  const float half = feather * 0.5f;
  auto edge_normal = [&](size_t i) {
    Vec2 d = path[(i + 1) % n] - path[i];
    float len = d.length();
    if (len <= 0) return Vec2{};
    return Vec2{d.y / len * sign, -d.x / len * sign};
  };
  Vec2 prev = edge_normal(n - 1);
  for (size_t i = 0; i < n; ++i) {
    Vec2 next = edge_normal(i);
    Vec2 m = (prev + next) * 0.5f;
    float len_sq = m.x * m.x + m.y * m.y;
    // Mitre: the offset keeps `half` from both edges, capped at sharp corners.
    m = len_sq > 1e-6f ? m / std::max(len_sq, 0.25f) : next;
    Vec2 pi = path[i] - m * half;
    Vec2 po = path[i] + m * half;
    // Inner points take even slots and outer ones odd; the index arithmetic below relies on it.
    mesh.vertices.push_back({pi, uv_of(pi), in});
    mesh.vertices.push_back({po, uv_of(po), out});
    prev = next;
  }
  for (uint32_t i = 1; i + 1 < n; ++i)
    mesh.indices.insert(mesh.indices.end(), {base, base + 2 * i, base + 2 * (i + 1)});
  // A ring of two triangles per edge fades from full colour inside to alpha 0 outside.
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t j = (i + 1) % static_cast<uint32_t>(n);
    uint32_t i0 = base + 2 * i, i1 = base + 2 * i + 1, j0 = base + 2 * j, j1 = base + 2 * j + 1;
    mesh.indices.insert(mesh.indices.end(), {i0, i1, j1, i0, j1, j0});
  }
}

BlurredRect blurred_rect(const Rect& rect, CornerRadius radius, float blur_width, float pixel) {
  BlurredRect out{radius, pixel};
  if (blur_width > pixel) {
    // Half the feather reaches inwards, so its width stays just under the shorter side to keep
    // opposite edges from crossing. Radius 4 with blur 10 on a 100 by 40 rectangle gives radius 9
    // and feather 10.
    float w = std::clamp(blur_width, 0.0f, std::min(rect.width(), rect.height()) - 0.1f);
    w = std::max(w, 0.0f);
    out.radius = radius + 0.5f * w;
    out.feather = std::max(pixel, w);
  }
  return out;
}

ShadowRect shadow_rect(const Shadow& shadow, const Rect& rect, CornerRadius radius) {
  return {rect.translate(shadow.offset).expand(shadow.spread), radius + std::abs(shadow.spread), shadow.blur};
}

void gradient_quad(Mesh& mesh, const Vec2 (&corners)[4], const Color32 (&colors)[4], Vec2 white_uv) {
  Rgba8 straight[4];
  for (int i = 0; i < 4; ++i) straight[i] = unpremultiply(colors[i]);
  for (int i = 0; i < 4; ++i) {
    // Tests the input colours, not `straight`, so a borrowed hue is never passed on. If all
    // corners are transparent, nothing is borrowed.
    if (colors[i].a != 0) continue;
    // Prefer a neighbour along the quad's outline, then the opposite corner.
    for (int k : {(i + 1) % 4, (i + 3) % 4, (i + 2) % 4}) {
      if (colors[k].a != 0) {
        straight[i] = {straight[k].r, straight[k].g, straight[k].b, 0};
        break;
      }
    }
  }
  uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
  for (int i = 0; i < 4; ++i) mesh.vertices.push_back({corners[i], white_uv, straight[i]});
  // Corners must follow the outline, as both triangles share the diagonal from corner 0 to corner
  // 2.
  mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

}  // namespace vorflux::toolkit

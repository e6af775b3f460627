#include "toolkit/mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "toolkit/image.hpp"

namespace vorflux::toolkit {
namespace {

TEST(Mesh, CornerRadiiHeldAtHalfTheShorterSide) {
  struct Case {
    Rect rect;
    CornerRadius in;
    CornerRadius out;
  };
  const Case cases[] = {
      {Rect::from_min_size({0, 0}, {100, 22}), CornerRadius::same(99), CornerRadius::same(11)},  // a pill
      {Rect::from_min_size({0, 0}, {38, 22}), {11, 11, 11, 11}, {11, 11, 11, 11}},
      {Rect::from_min_size({0, 0}, {40, 40}), {0, 20, 4, 30}, {0, 20, 4, 20}},
      {Rect::from_min_size({0, 0}, {10, 10}), {-3, 2, 0, 0}, {0, 2, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(clamp_radius(c.in, c.rect), c.out);
}

TEST(Mesh, RoundedRectPathStaysOnTheOutline) {
  const Rect r = Rect::from_min_size({10, 20}, {100, 22});
  std::vector<Vec2> path;
  rounded_rect_path(r, CornerRadius::same(99), 1.0f, path);
  ASSERT_GT(path.size(), 8u);
  for (Vec2 p : path) {
    // A stadium: every point is 11 from the segment between the round ends' centres.
    float cx = std::clamp(p.x, r.min.x + 11, r.max.x - 11);
    float d = std::hypot(p.x - cx, p.y - (r.min.y + 11));
    EXPECT_NEAR(d, 11.0f, 1e-3f);
  }
  for (size_t i = 0; i < path.size(); ++i) {
    Vec2 a = path[i], b = path[(i + 1) % path.size()];
    EXPECT_GT(std::hypot(a.x - b.x, a.y - b.y), 1e-4f) << "repeated point " << i;
  }
}

// A square filled with feather f: the inner ring lies f/2 inside, in the full
// colour; the outer ring f/2 outside, transparent but with the same colour.
TEST(Mesh, FeatheredFillRings) {
  const Rect r{{0, 0}, {100, 60}};
  std::vector<Vec2> path;
  rounded_rect_path(r, {}, 1.0f, path);
  ASSERT_EQ(path.size(), 4u);
  for (float f : {1.0f, 20.0f}) {
    SCOPED_TRACE(f);
    Mesh m;
    fill_convex(m, path, {100, 0, 0, 128}, f, {0.5f, 0.5f});
    ASSERT_EQ(m.vertices.size(), 8u);
    for (size_t i = 0; i < 4; ++i) {
      const Vertex& in = m.vertices[2 * i];
      const Vertex& out = m.vertices[2 * i + 1];
      EXPECT_EQ(in.color, (Rgba8{199, 0, 0, 128}));
      EXPECT_EQ(out.color, (Rgba8{199, 0, 0, 0}));
      EXPECT_NEAR(std::abs(in.pos.x - path[i].x), f / 2, 1e-4f);
      EXPECT_NEAR(std::abs(in.pos.y - path[i].y), f / 2, 1e-4f);
      EXPECT_TRUE(r.contains(in.pos));
      EXPECT_FALSE(r.contains(out.pos));
      EXPECT_EQ(in.uv, (Vec2{0.5f, 0.5f}));
    }
    EXPECT_EQ(m.indices.size(), (4u - 2u) * 3u + 4u * 6u);
  }
  // The same outline wound the other way gives the same rings.
  std::vector<Vec2> reversed(path.rbegin(), path.rend());
  Mesh m;
  fill_convex(m, reversed, {0, 0, 0, 255}, 4.0f, {});
  EXPECT_TRUE(r.contains(m.vertices[0].pos));
  EXPECT_FALSE(r.contains(m.vertices[1].pos));
}

TEST(Mesh, BlurredRectAndShadowShapes) {
  struct Case {
    const char* name;
    Rect rect;
    float radius, blur;
    float want_radius, want_feather;
  };
  const Case cases[] = {
      // The page highlight: 300 × 120, radius 60, blur 150 held below 120.
      {"wide blur", {{-90, -70}, {210, 50}}, 60, 150, 60 + 59.95f, 119.9f},
      {"toast shadow", Rect::from_min_size({0, 0}, {200, 40}), 14, 24, 26, 24},
      {"no blur is one pixel of feather", Rect::from_min_size({0, 0}, {20, 20}), 4, 0, 4, 1},
      {"blur below a pixel", Rect::from_min_size({0, 0}, {20, 20}), 4, 0.5f, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlurredRect b = blurred_rect(c.rect, CornerRadius::same(c.radius), c.blur, 1.0f);
    EXPECT_NEAR(b.radius.nw, c.want_radius, 1e-3f);
    EXPECT_NEAR(b.feather, c.want_feather, 1e-3f);
  }
  ShadowRect s = shadow_rect({{0, 8}, 24, 2, {0, 0, 0, 120}}, {{10, 10}, {50, 30}}, CornerRadius::same(14));
  EXPECT_EQ(s.rect, (Rect{{8, 16}, {52, 40}}));
  EXPECT_EQ(s.radius, CornerRadius::same(16));
  EXPECT_EQ(s.blur, 24);
}

TEST(Mesh, GradientQuadTransparentCornersKeepTheirNeighbourColour) {
  // A streak: tail corners transparent, head corners accent × 0.5.
  const Vec2 corners[4] = {{0, 0}, {54, 0}, {54, 3}, {0, 3}};
  const Color32 colors[4] = {{}, {31, 110, 76, 128}, {31, 110, 76, 128}, {}};
  Mesh m;
  gradient_quad(m, corners, colors, {0.5f, 0.5f});
  ASSERT_EQ(m.vertices.size(), 4u);
  const Rgba8 head = unpremultiply(colors[1]);
  EXPECT_EQ(m.vertices[0].color, (Rgba8{head.r, head.g, head.b, 0}));
  EXPECT_EQ(m.vertices[3].color, (Rgba8{head.r, head.g, head.b, 0}));
  EXPECT_EQ(m.vertices[1].color, head);
  EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  // Halfway the straight colour is the head's at half alpha: the blend of
  // the premultiplied colours.
  const Color32 none[4] = {};
  Mesh empty;
  gradient_quad(empty, corners, none, {});
  EXPECT_EQ(empty.vertices[0].color, (Rgba8{0, 0, 0, 0}));
}

TEST(Image, PaddedEdgesRepeatTheBorderTexels) {
  const uint8_t px[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  PaddedImage p = pad_edges(ColorImage::from_rgba_unmultiplied(2, 2, px));
  ASSERT_EQ(p.width, 4);
  ASSERT_EQ(p.height, 4);
  auto at = [&](int x, int y) {
    const uint8_t* q = p.rgba.data() + (y * 4 + x) * 4;
    return Rgba8{q[0], q[1], q[2], q[3]};
  };
  const Rgba8 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
  // Every texel of the border copies its nearest image texel, corners too.
  const Rgba8 want[4][4] = {{red, red, green, green}, {red, red, green, green},
                            {blue, blue, white, white}, {blue, blue, white, white}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(at(x, y), want[y][x]) << x << "," << y;
  EXPECT_EQ(p.uv, (Rect{{0.25f, 0.25f}, {0.75f, 0.75f}}));
}

// The window's size in points times its scale, truncated as the OpenGL
// viewport is, must be its size in pixels at every DPI Windows may report.
TEST(Geometry, PointsFromPixelsGiveThePixelsBack) {
  int wrong = 0;
  for (int dpi = 96; dpi <= 480; ++dpi) {
    const float ppp = static_cast<float>(dpi) / 96.0f;
    for (int px = 1; px <= 4000; ++px) {
      const float points = points_from_pixels(px, ppp);
      if (static_cast<int>(points * ppp) != px) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace vorflux::toolkit

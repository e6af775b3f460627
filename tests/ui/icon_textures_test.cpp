// Game icons become one texture per executable path, kept for good.
#include "ui/icon_textures.hpp"

#include <gtest/gtest.h>

namespace vorflux {
namespace {

IconImage icon(std::uint8_t shade, std::uint32_t size = 64) {
  return {std::vector<std::uint8_t>(std::size_t{size} * size * 4, shade), size};
}

TEST(IconTextures, OneTexturePerPathSharedByGamesOfThatPath) {
  toolkit::Context ctx;
  IconTextures cache;
  auto first = game_icon_texture(cache, ctx, R"(C:\Games\A\game.exe)", icon(10));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size, (toolkit::Vec2{64, 64}));
  EXPECT_EQ(ctx.texture(R"(C:\Games\A\game.exe)"), first);

  // Another game of the same path, with another icon: the first texture.
  auto again = game_icon_texture(cache, ctx, R"(C:\Games\A\game.exe)", icon(200));
  EXPECT_EQ(again, first);
  EXPECT_EQ(cache.size(), 1u);

  // The same file name in another folder is another path.
  auto other = game_icon_texture(cache, ctx, R"(D:\Other\game.exe)", icon(10));
  ASSERT_TRUE(other);
  EXPECT_NE(other->id, first->id);
  EXPECT_EQ(cache.size(), 2u);
}

TEST(IconTextures, NoIconOrBrokenPixelsLeaveTheCacheAlone) {
  toolkit::Context ctx;
  IconTextures cache;
  EXPECT_FALSE(game_icon_texture(cache, ctx, "a.exe", std::nullopt));
  IconImage short_pixels = icon(1);
  short_pixels.rgba.resize(100);
  EXPECT_FALSE(game_icon_texture(cache, ctx, "b.exe", short_pixels));
  EXPECT_FALSE(game_icon_texture(cache, ctx, "c.exe", IconImage{{}, 0}));
  EXPECT_TRUE(cache.empty());
  EXPECT_FALSE(ctx.texture("b.exe"));
}

// The renderers blend straight alpha, so a half-transparent pixel reaches
// them as it came, not multiplied by its alpha.
TEST(IconTextures, PixelsReachTheRendererStraight) {
  struct Recorder final : toolkit::TextureBackend {
    Result<toolkit::TextureHandle> create_texture(const toolkit::ColorImage& image) override {
      uploaded = image.rgba;
      toolkit::TextureHandle h;
      h.id = reinterpret_cast<void*>(1);
      return h;
    }
    Status update_texture(toolkit::TextureHandle&, const toolkit::ColorImage&) override { return {}; }
    Status upload_font_atlas() override { return {}; }
    std::vector<std::uint8_t> uploaded;
  } renderer;
  toolkit::Context ctx;
  ctx.set_texture_backend(&renderer);
  IconTextures cache;
  IconImage half = icon(200);
  for (std::size_t i = 3; i < half.rgba.size(); i += 4) half.rgba[i] = 128;
  ASSERT_TRUE(game_icon_texture(cache, ctx, "a.exe", half));
  EXPECT_EQ(renderer.uploaded, half.rgba);
  ctx.set_texture_backend(nullptr);
}

}  // namespace
}  // namespace vorflux

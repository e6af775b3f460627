// Characters outside the baked ranges (™, CJK in game names) are baked on
// demand from the first font of the family that has them.
#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "toolkit/fonts.hpp"

namespace vorflux::toolkit {
namespace {

std::optional<FontData> font_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return FontData{{bytes->data(), bytes->size()}, bytes};
}

bool has_glyph(const Galley& g, uint32_t c) {
  for (const auto& gl : g.glyphs)
    if (gl.glyph && gl.glyph->Codepoint == c) return true;
  return false;
}

TEST(FontChars, MissingCharactersAreBakedOnce) {
  auto inter = font_file("/usr/share/fonts/opentype/inter/Inter-Regular.otf");
  if (!inter) GTEST_SKIP() << "fonts-inter is not installed";
  ImFontAtlas atlas;
  Fonts fonts(&atlas);
  FontDefinitions defs = FontDefinitions::defaults();
  defs.font_data["fallback"] = *inter;
  // The first font lacks ™; the fallback has it; nothing has U+539F here.
  defs.families[FontFamily::proportional()] = {std::string(FontDefinitions::builtin), "fallback"};
  fonts.set_definitions(defs);
  const TextFormat fmt{{13, FontFamily::proportional()}, {255, 255, 255, 255}};
  (void)fonts.face(fmt.font);
  fonts.rebuild();

  Galley before = layout_text(fonts, "Game\u2122 \u539f", fmt);
  EXPECT_FALSE(has_glyph(before, 0x2122));
  EXPECT_TRUE(fonts.needs_rebuild());
  fonts.rebuild();
  Galley after = layout_text(fonts, "Game\u2122 \u539f", fmt);
  EXPECT_TRUE(has_glyph(after, 0x2122)) << "the fallback font's glyph";
  EXPECT_FALSE(has_glyph(after, 0x539F));
  EXPECT_FALSE(fonts.needs_rebuild()) << "a character no font has is not asked for again";
  // Plain text never asks for a rebuild.
  (void)layout_text(fonts, "Vorflux: waiting for a game", fmt);
  EXPECT_FALSE(fonts.needs_rebuild());
}

}  // namespace
}  // namespace vorflux::toolkit

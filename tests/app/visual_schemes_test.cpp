// The scroll bar's grab as Dear ImGui gets it from the window's schemes:
// palette colours that stand out from the page at least 3:1 at rest (the
// contrast a control needs), more under the pointer and while dragged, in
// both themes.
#include "app/visual_schemes.hpp"

#include <imgui.h>

#include <gtest/gtest.h>

#include <cmath>

#include "support/headless_ui.hpp"
#include "ui/palette.hpp"

namespace vorflux {
namespace {

using toolkit::Color32;
using toolkit::Theme;

// Relative luminance of an opaque sRGB colour (WCAG 2).
double luminance(Color32 c) {
  auto lin = [](uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

double contrast(Color32 a, Color32 b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color32 imgui_color(ImGuiCol which) {
  const ImVec4 v = ImGui::GetStyle().Colors[which];
  auto byte = [](float f) { return static_cast<uint8_t>(std::lround(f * 255)); };
  return {byte(v.x), byte(v.y), byte(v.z), byte(v.w)};
}

TEST(VisualSchemes, ScrollGrabStandsOutFromThePage) {
  struct Case {
    Theme theme;
    toolkit::ThemePreference pref;
    const ThemePalette* palette;
    Color32 ThemePalette::*idle;
    Color32 ThemePalette::*hovered;
    Color32 ThemePalette::*dragged;
  };
  const Case cases[] = {
      {Theme::Dark, toolkit::ThemePreference::Dark, &kDarkPalette, &ThemePalette::text_faint,
       &ThemePalette::text_muted, &ThemePalette::text},
      // The faint text is 2.5:1 on the light page: one step darker each.
      {Theme::Light, toolkit::ThemePreference::Light, &kLightPalette, &ThemePalette::text_muted, &ThemePalette::text,
       &ThemePalette::text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.theme == Theme::Dark ? "dark" : "light");
    testing::HeadlessUi h;
    h.ctx.set_visuals_of(c.theme, app_visuals(c.theme));
    h.ctx.set_theme_preference(c.pref);
    h.frame([](toolkit::Ui&) {});
    ImGui::SetCurrentContext(h.ctx.imgui());
    const Color32 idle = imgui_color(ImGuiCol_ScrollbarGrab);
    const Color32 hovered = imgui_color(ImGuiCol_ScrollbarGrabHovered);
    const Color32 dragged = imgui_color(ImGuiCol_ScrollbarGrabActive);
    const ThemePalette& p = *c.palette;
    EXPECT_EQ(idle, p.*c.idle);
    EXPECT_EQ(hovered, p.*c.hovered);
    EXPECT_EQ(dragged, p.*c.dragged);
    const double at_rest = contrast(idle, p.background);
    EXPECT_GE(at_rest, 3.0);
    EXPECT_GT(contrast(hovered, p.background), at_rest);
    EXPECT_GE(contrast(dragged, p.background), contrast(hovered, p.background));
    // Over the cards, where the bar also runs, it stands out as well.
    EXPECT_GE(contrast(idle, p.card), 3.0);
  }
}

}  // namespace
}  // namespace vorflux

// The two palettes, which one applies, the interface's style values and the
// caption and separator painters.
#include "ui/palette.hpp"

#include <gtest/gtest.h>

#include "support/headless_ui.hpp"
#include "ui/text_styles.hpp"

namespace vorflux {
namespace {

using toolkit::Color32;
using toolkit::Theme;
using toolkit::ThemePreference;

// Each case sets the preference on one shared context and draws a frame with the given reported
// theme. The palette is compared by address, so `current_palette` has to return a reference to one
// of the two global objects, not to a copy. An explicit preference wins over the reported theme:
// Dark with a Light system still gives `kDarkPalette`.
TEST(Palette, ThemeDecidesThePaletteEveryFrame) {
  struct Case {
    ThemePreference pref;
    std::optional<Theme> system;
    const ThemePalette* expected;
  };
  const Case cases[] = {
      {ThemePreference::Dark, Theme::Light, &kDarkPalette},
      {ThemePreference::Light, Theme::Dark, &kLightPalette},
      {ThemePreference::Light, std::nullopt, &kLightPalette},
      {ThemePreference::System, Theme::Light, &kLightPalette},
      {ThemePreference::System, Theme::Dark, &kDarkPalette},
      {ThemePreference::System, std::nullopt, &kDarkPalette},  // Windows says nothing
  };
  testing::HeadlessUi h;
  for (const Case& c : cases) {
    h.ctx.set_theme_preference(c.pref);
    // Reset for each case, so a frame whose callback did not run fails on null instead of passing
    // with the previous case's pointer.
    const ThemePalette* seen = nullptr;
    testing::HeadlessFrame f;
    f.system_theme = c.system;
    h.frame([&](toolkit::Ui& ui) { seen = &current_palette(ui.ctx()); }, f);
    EXPECT_EQ(seen, c.expected) << static_cast<int>(c.pref);
  }
}

TEST(Palette, ThemeSettingTexts) {
  EXPECT_EQ(theme_preference_from("dark"), ThemePreference::Dark);
  EXPECT_EQ(theme_preference_from("light"), ThemePreference::Light);
  // The match is exact: a different case or a leading space falls back to System, as does empty
  // text.
  for (const char* other : {"system", "", "Dark", "LIGHT", " dark"})
    EXPECT_EQ(theme_preference_from(other), ThemePreference::System) << other;
}

TEST(Palette, RolesAsStored) {
  // The loop below reads the struct as a plain array of 23 colours. A new role stops compilation
  // here, and the loop's bound must then be raised together with this number.
  static_assert(sizeof(ThemePalette) == 23 * sizeof(Color32));
  EXPECT_EQ(kDarkPalette.on_accent, kLightPalette.on_accent);
  EXPECT_EQ(kLightPalette.sheen, (Color32{0, 0, 0, 0}));
  // Premultiplied: no colour channel above its alpha.
  for (const ThemePalette* p : {&kDarkPalette, &kLightPalette}) {
    const auto* c = reinterpret_cast<const Color32*>(p);
    for (int i = 0; i < 23; ++i) {
      EXPECT_LE(c[i].r, c[i].a) << i;
      EXPECT_LE(c[i].g, c[i].a) << i;
      EXPECT_LE(c[i].b, c[i].a) << i;
    }
  }
  // Stored premultiplied: 255 / 34 is 7.5, so the straight colour is about (60, 218, 150) at 13%
  // opacity.
  EXPECT_EQ(kDarkPalette.accent_tint, (Color32{8, 29, 20, 34}));
  EXPECT_EQ(kLightPalette.shadow, (Color32{2, 4, 3, 22}));
}

TEST(TextStyles, UiStyleValues) {
  toolkit::Style s = toolkit::Style::for_theme(Theme::Dark);
  // The untouched copy stands in for the toolkit's defaults, so values that must stay as they were
  // are checked without writing their numbers here.
  const toolkit::Style before = s;
  apply_ui_style(s);
  EXPECT_EQ(s.spacing.item_spacing, (toolkit::Vec2{6, 4}));
  EXPECT_EQ(s.spacing.button_padding, (toolkit::Vec2{12, 6}));
  // Only the height is set; the width keeps its default.
  EXPECT_EQ(s.spacing.interact_size, (toolkit::Vec2{before.spacing.interact_size.x, 22}));
  EXPECT_EQ(s.spacing.menu_margin.left, 10);
  EXPECT_EQ(s.spacing.menu_margin.bottom, 10);
  EXPECT_EQ(s.spacing.window_margin.left, before.spacing.window_margin.left);
  EXPECT_EQ(s.font(toolkit::TextStyle::Small), (toolkit::FontId{11.5f, toolkit::FontFamily::proportional()}));
  EXPECT_EQ(s.font(toolkit::TextStyle::Body), (toolkit::FontId{13, toolkit::FontFamily::proportional()}));
  EXPECT_EQ(s.font(toolkit::TextStyle::Button), (toolkit::FontId{13, toolkit::FontFamily::proportional()}));
  EXPECT_EQ(s.font(toolkit::TextStyle::Heading), before.font(toolkit::TextStyle::Heading));
  EXPECT_EQ(s.font(toolkit::TextStyle::Monospace), before.font(toolkit::TextStyle::Monospace));
}

TEST(TextStyles, CaptionKeepsCaseAndSetsOnlyItsLook) {
  // `apply_ui_style` is not called on this style, so the size, family and spacing checked below
  // can't come from it.
  const toolkit::Style style = toolkit::Style::for_theme(Theme::Dark);
  toolkit::RichText t = caption_text("Game optimization", {1, 2, 3, 255});
  EXPECT_EQ(t.text(), "Game optimization");
  const toolkit::TextFormat f = t.format(style);
  EXPECT_EQ(f.font, (toolkit::FontId{9.5f, heavy_family()}));
  EXPECT_EQ(f.letter_spacing, 1.0f);
  EXPECT_EQ(f.color, (Color32{1, 2, 3, 255}));
  EXPECT_FALSE(f.underline);
}

TEST(TextStyles, SeparatorSpansTheWidthInTheLineColour) {
  testing::HeadlessUi h;
  for (Theme theme : {Theme::Dark, Theme::Light}) {
    // Styles are kept per theme, so each one needs this call before its frame; the gap checked
    // below depends on its vertical item spacing of 4.
    apply_ui_style(h.ctx.style_of(theme));
    h.ctx.set_theme_preference(theme == Theme::Dark ? ThemePreference::Dark : ThemePreference::Light);
    toolkit::Rect rule, next;
    ImDrawData* d = h.frame([&](toolkit::Ui& ui) {
      // A region 120 points wide, so a rule drawn to the window's edge would miss the expected
      // right end of 130.
      ui.allocate_ui_at_rect({{10, 10}, {130, 400}}, [&](toolkit::Ui& narrow) {
        rule = separator_line(narrow).rect;
        next = narrow.allocate_space({5, 5});
      });
    });
    EXPECT_EQ(rule, (toolkit::Rect{{10, 10}, {130, 11}}));
    // The rule ends at 11 and the item spacing adds 4, which gives 15.
    EXPECT_EQ(next.min.y, 15);
    // The rule's vertices carry the palette's `line`, opaque.
    const Color32 line = palette_for(theme).line;
    bool found = false;
    // The whole frame's vertices are searched, so the colour alone could match another shape; the
    // height range of 10 to 11 ties the match to the rule's rows. One matching vertex is enough.
    for (int l = 0; l < d->CmdListsCount; ++l)
      for (const ImDrawVert& v : d->CmdLists[l]->VtxBuffer)
        found |= v.col == IM_COL32(line.r, line.g, line.b, 255) && v.pos.y >= 10 && v.pos.y <= 11;
    EXPECT_TRUE(found) << (theme == Theme::Dark ? "dark" : "light");
  }
}

}  // namespace
}  // namespace vorflux

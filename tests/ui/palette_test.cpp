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

// One headless context serves all the cases, so each one has to override the preference and system
// theme left by the one before. An explicit Dark or Light beats the opposite system theme; System
// follows what the frame reports and falls back to dark when it reports nothing.
TEST(Palette, ThemeDecidesThePaletteEveryFrame) {
  struct Case {
    ThemePreference pref;
    std::optional<Theme> system;
    // Compared by address, not by colour: `current_palette` has to return a reference to one of
    // the two global palettes, and a copy with equal colours would fail.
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
    // Stays null if the frame never runs its callback, which then fails the comparison below
    // instead of passing on the previous case's result.
    const ThemePalette* seen = nullptr;
    testing::HeadlessFrame f;
    f.system_theme = c.system;
    h.frame([&](toolkit::Ui& ui) { seen = &current_palette(ui.ctx()); }, f);
    EXPECT_EQ(seen, c.expected) << static_cast<int>(c.pref);
  }
}

// The match is exact: case counts and spaces are not trimmed, so "Dark" and " dark" end up as
// System just like an empty text.
TEST(Palette, ThemeSettingTexts) {
  EXPECT_EQ(theme_preference_from("dark"), ThemePreference::Dark);
  EXPECT_EQ(theme_preference_from("light"), ThemePreference::Light);
  for (const char* other : {"system", "", "Dark", "LIGHT", " dark"})
    EXPECT_EQ(theme_preference_from(other), ThemePreference::System) << other;
}

struct Role {
  const char* name;
  // A pointer to member, so a single row can read the same role from either palette object.
  Color32 ThemePalette::*role;
  // Translucent roles are written premultiplied. The dark `accent_tint`, for example, is the
  // accent {61, 220, 151} at alpha 34: 220 * 34 / 255 gives 29, hence {8, 29, 20, 34}.
  Color32 dark, light;
};

// Every role of both palettes, in the order of the struct, as stored.
const Role kRoles[] = {
    {"background", &ThemePalette::background, {11, 14, 19, 255}, {242, 245, 244, 255}},
    {"accent_tint", &ThemePalette::accent_tint, {8, 29, 20, 34}, {11, 40, 27, 46}},
    {"card", &ThemePalette::card, {19, 24, 32, 255}, {255, 255, 255, 255}},
    {"card_hover", &ThemePalette::card_hover, {23, 29, 38, 255}, {250, 252, 251, 255}},
    {"inset", &ThemePalette::inset, {14, 18, 24, 255}, {235, 240, 238, 255}},
    {"border", &ThemePalette::border, {32, 40, 51, 255}, {223, 230, 228, 255}},
    {"line", &ThemePalette::line, {27, 34, 44, 255}, {231, 236, 234, 255}},
    {"sheen", &ThemePalette::sheen, {14, 14, 14, 14}, {0, 0, 0, 0}},
    {"text", &ThemePalette::text, {236, 241, 245, 255}, {16, 23, 32, 255}},
    {"text_muted", &ThemePalette::text_muted, {141, 152, 165, 255}, {88, 100, 112, 255}},
    {"text_faint", &ThemePalette::text_faint, {93, 104, 118, 255}, {147, 158, 168, 255}},
    {"accent", &ThemePalette::accent, {61, 220, 151, 255}, {31, 191, 122, 255}},
    {"ok_text", &ThemePalette::ok_text, {82, 230, 166, 255}, {10, 132, 82, 255}},
    {"ok_fill", &ThemePalette::ok_fill, {6, 22, 15, 26}, {3, 21, 13, 28}},
    {"ok_border", &ThemePalette::ok_border, {19, 69, 47, 80}, {11, 67, 43, 90}},
    {"on_accent", &ThemePalette::on_accent, {5, 26, 16, 255}, {5, 26, 16, 255}},
    {"warn_text", &ThemePalette::warn_text, {245, 196, 81, 255}, {154, 98, 0, 255}},
    {"warn_fill", &ThemePalette::warn_fill, {23, 18, 8, 24}, {35, 25, 5, 36}},
    {"error", &ThemePalette::error, {255, 125, 125, 255}, {200, 51, 51, 255}},
    {"info", &ThemePalette::info, {183, 162, 255, 255}, {99, 69, 214, 255}},
    {"info_fill", &ThemePalette::info_fill, {19, 17, 26, 26}, {12, 9, 23, 24}},
    {"toggle_off", &ThemePalette::toggle_off, {42, 51, 64, 255}, {211, 219, 217, 255}},
    {"shadow", &ThemePalette::shadow, {0, 0, 0, 120}, {2, 4, 3, 22}},
};

TEST(Palette, RolesAsStored) {
  // Fails to compile when a role is added or removed, as a reminder to change the count and
  // `kRoles` together.
  static_assert(sizeof(ThemePalette) == 23 * sizeof(Color32));
  EXPECT_EQ(kDarkPalette.on_accent, kLightPalette.on_accent);
  EXPECT_EQ(kLightPalette.sheen, (Color32{0, 0, 0, 0}));
  // Premultiplied: no colour channel above its alpha.
  for (const ThemePalette* p : {&kDarkPalette, &kLightPalette}) {
    for (const Role& r : kRoles) {
      const Color32 c = p->*r.role;
      // Opaque roles pass trivially at alpha 255; the check matters for translucent ones such as
      // the dark `sheen`, where 14 against 14 is just allowed.
      EXPECT_LE(c.r, c.a) << r.name;
      EXPECT_LE(c.g, c.a) << r.name;
      EXPECT_LE(c.b, c.a) << r.name;
    }
  }
}

TEST(Palette, EveryRoleInBothThemes) {
  // 23 roles at rising addresses fill a struct of 23 colours: the table
  // holds every role once, in the struct's order.
  static_assert(std::size(kRoles) == 23);
  for (std::size_t i = 0; i < std::size(kRoles); ++i) {
    const Role& r = kRoles[i];
    SCOPED_TRACE(r.name);
    EXPECT_EQ(kDarkPalette.*r.role, r.dark);
    EXPECT_EQ(kLightPalette.*r.role, r.light);
    // The first row has no predecessor. From then on a repeated or swapped row breaks the strict
    // rise. Checking one palette is enough, since member offsets are the same in both objects.
    if (i > 0) {
      EXPECT_LT(&(kDarkPalette.*kRoles[i - 1].role), &(kDarkPalette.*r.role));
    }
  }
}

TEST(TextStyles, UiStyleValues) {
  toolkit::Style s = toolkit::Style::for_theme(Theme::Dark);
  // Copied before the call, so that values `apply_ui_style` must leave alone can be compared with
  // the toolkit's defaults.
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
  const toolkit::Style style = toolkit::Style::for_theme(Theme::Dark);
  toolkit::RichText t = caption_text("Game optimization", {1, 2, 3, 255});
  EXPECT_EQ(t.text(), "Game optimization");
  // Resolved against a style that `apply_ui_style` has not touched, so the size and spacing
  // checked here come from the caption itself.
  const toolkit::TextFormat f = t.format(style);
  EXPECT_EQ(f.font, (toolkit::FontId{9.5f, heavy_family()}));
  EXPECT_EQ(f.letter_spacing, 1.0f);
  EXPECT_EQ(f.color, (Color32{1, 2, 3, 255}));
  EXPECT_FALSE(f.underline);
}

TEST(TextStyles, SeparatorSpansTheWidthInTheLineColour) {
  testing::HeadlessUi h;
  for (Theme theme : {Theme::Dark, Theme::Light}) {
    // Needed before the frame: the gap checked below comes from the item spacing set here, and
    // each theme has its own style.
    apply_ui_style(h.ctx.style_of(theme));
    h.ctx.set_theme_preference(theme == Theme::Dark ? ThemePreference::Dark : ThemePreference::Light);
    toolkit::Rect rule, next;
    // Dear ImGui's draw data lasts only until the next frame starts, so the vertices are read
    // within the same pass of the loop.
    ImDrawData* d = h.frame([&](toolkit::Ui& ui) {
      ui.allocate_ui_at_rect({{10, 10}, {130, 400}}, [&](toolkit::Ui& narrow) {
        rule = separator_line(narrow).rect;
        next = narrow.allocate_space({5, 5});
      });
    });
    EXPECT_EQ(rule, (toolkit::Rect{{10, 10}, {130, 11}}));
    // The rule ends at y 11 and the vertical item spacing of 4 follows, so the next widget starts
    // at 15.
    EXPECT_EQ(next.min.y, 15);
    // The rule's vertices carry the palette's `line`, opaque.
    const Color32 line = palette_for(theme).line;
    bool found = false;
    // Looks through every draw list, but counts only vertices within the rule's one-pixel height,
    // so the same colour elsewhere cannot satisfy the test. The fixed alpha of 255 matches because
    // `line` is opaque in both palettes.
    for (int l = 0; l < d->CmdListsCount; ++l)
      for (const ImDrawVert& v : d->CmdLists[l]->VtxBuffer)
        found |= v.col == IM_COL32(line.r, line.g, line.b, 255) && v.pos.y >= 10 && v.pos.y <= 11;
    EXPECT_TRUE(found) << (theme == Theme::Dark ? "dark" : "light");
  }
}

}  // namespace
}  // namespace vorflux

/*
 * Builds the dark and light colour schemes and settles which theme and font to use. A Style made
 * by for_theme keeps the spacing and text styles its declaration gives by default and takes one of
 * the two schemes as its visuals. Both schemes assign the same set of fields, so a field added to
 * one needs a value in the other; fields that neither assigns, such as disabled_alpha, stay at
 * their defaults.
 */
#include "toolkit/style.hpp"

namespace vorflux::toolkit {

Theme resolve_theme(ThemePreference pref, std::optional<Theme> system, Theme fallback) {
  switch (pref) {
    case ThemePreference::Dark: return Theme::Dark;
    case ThemePreference::Light: return Theme::Light;
    case ThemePreference::System: break;
  }
  return system ? *system : fallback;
}

namespace {

constexpr Color32 gray(uint8_t v) { return {v, v, v, 255}; }

// The corner radius is fixed at 2 here, so a widget keeps its shape when its state changes;
// expansion is how far a state grows past its rectangle.
WidgetVisuals widget(Color32 bg, Color32 weak, Stroke bg_stroke, Stroke fg_stroke, float expansion) {
  return {bg, weak, bg_stroke, fg_stroke, CornerRadius::same(2), expansion};
}

}  // namespace

Visuals Visuals::dark() {
  Visuals v;
  v.dark_mode = true;
  v.widgets.noninteractive = widget(gray(27), gray(27), {1, gray(60)}, {1, gray(140)}, 0);
  v.widgets.inactive = widget(gray(60), gray(60), {0, {}}, {1, gray(180)}, 0);
  v.widgets.hovered = widget(gray(70), gray(70), {1, gray(150)}, {1.5f, gray(240)}, 1);
  v.widgets.active = widget(gray(55), gray(55), {1, gray(255)}, {2, gray(255)}, 1);
  v.widgets.open = widget(gray(27), gray(45), {1, gray(60)}, {1, gray(210)}, 0);
  v.selection = {{0, 92, 128, 255}, {1, {192, 222, 255, 255}}};
  v.hyperlink_color = {90, 170, 255, 255};
  v.faint_bg_color = gray(5);
  v.extreme_bg_color = gray(10);
  // The greys repeat the inactive, hovered and active fills above (60, 70, 55), so the grab
  // matches other widgets as long as both places change together.
  v.scroll_grab = {gray(60), gray(70), gray(55)};
  v.warn_fg_color = {255, 143, 0, 255};
  v.error_fg_color = {255, 0, 0, 255};
  v.window_corner_radius = CornerRadius::same(6);
  v.window_shadow = {{10, 20}, 15, 0, {0, 0, 0, 96}};
  v.window_fill = gray(27);
  v.window_stroke = {1, gray(60)};
  v.menu_corner_radius = CornerRadius::same(6);
  v.panel_fill = gray(27);
  v.popup_shadow = {{6, 10}, 8, 0, {0, 0, 0, 96}};
  return v;
}

Visuals Visuals::light() {
  Visuals v;
  v.dark_mode = false;
  v.widgets.noninteractive = widget(gray(248), gray(248), {1, gray(190)}, {1, gray(80)}, 0);
  v.widgets.inactive = widget(gray(230), gray(230), {0, {}}, {1, gray(60)}, 0);
  v.widgets.hovered = widget(gray(220), gray(220), {1, gray(105)}, {1.5f, gray(0)}, 1);
  v.widgets.active = widget(gray(165), gray(165), {1, gray(0)}, {2, gray(0)}, 1);
  v.widgets.open = widget(gray(220), gray(220), {1, gray(160)}, {1, gray(0)}, 0);
  v.selection = {{144, 209, 255, 255}, {1, {0, 83, 125, 255}}};
  v.hyperlink_color = {0, 155, 255, 255};
  v.faint_bg_color = gray(248);
  v.extreme_bg_color = gray(255);
  v.scroll_grab = {gray(230), gray(220), gray(165)};
  v.warn_fg_color = {255, 100, 0, 255};
  v.error_fg_color = {255, 0, 0, 255};
  v.window_corner_radius = CornerRadius::same(6);
  v.window_shadow = {{10, 20}, 15, 0, {0, 0, 0, 25}};
  v.window_fill = gray(248);
  v.window_stroke = {1, gray(190)};
  v.menu_corner_radius = CornerRadius::same(6);
  v.panel_fill = gray(248);
  v.popup_shadow = {{6, 10}, 8, 0, {0, 0, 0, 25}};
  return v;
}

FontId Style::font(TextStyle s) const {
  auto it = text_styles.find(s);
  // A text style missing from the map falls back to a default FontId, 13 in size, and is not an
  // error.
  return it != text_styles.end() ? it->second : FontId{};
}

Style Style::for_theme(Theme t) {
  Style s;
  s.visuals = t == Theme::Light ? Visuals::light() : Visuals::dark();
  return s;
}

}  // namespace vorflux::toolkit

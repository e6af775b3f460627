#pragma once
// Visual schemes and styles. The toolkit keeps one style for the dark and
// one for the light theme and draws with the one the current theme picks.
#include <map>
#include <optional>
#include <string>

#include "toolkit/color.hpp"
#include "toolkit/geometry.hpp"

namespace vorflux::toolkit {

enum class Theme { Dark, Light };
// What the application asked for: a fixed theme, or the one Windows uses.
enum class ThemePreference { Dark, Light, System };

// The theme to draw with; following the system without a system theme
// gives `fallback`.
Theme resolve_theme(ThemePreference pref, std::optional<Theme> system, Theme fallback = Theme::Dark);

// Named font families: "" is the proportional (default text) family,
// "monospace" the monospace one; any other name is a family of its own.
struct FontFamily {
  std::string name;
  static FontFamily proportional() { return {""}; }
  static FontFamily monospace() { return {"monospace"}; }
  static FontFamily named(std::string n) { return {std::move(n)}; }
  friend bool operator==(const FontFamily&, const FontFamily&) = default;
  friend auto operator<=>(const FontFamily&, const FontFamily&) = default;
};

struct FontId {
  float size = 13;
  FontFamily family;
  friend bool operator==(const FontId&, const FontId&) = default;
};

enum class TextStyle { Small, Body, Button, Heading, Monospace };

// How one state of an interactive (or non-interactive) widget looks.
struct WidgetVisuals {
  Color32 bg_fill;
  Color32 weak_bg_fill;
  Stroke bg_stroke;
  Stroke fg_stroke;  // also the text colour of that state
  CornerRadius corner_radius;
  float expansion = 0;
};

struct Widgets {
  WidgetVisuals noninteractive, inactive, hovered, active, open;
};

struct Selection {
  Color32 bg_fill;
  Stroke stroke;
};

// The scroll bar's grab at rest, under the pointer and while dragged.
struct ScrollGrab {
  Color32 idle, hovered, dragged;
};

struct Visuals {
  bool dark_mode = true;
  Widgets widgets;
  Selection selection;
  Color32 hyperlink_color;
  Color32 faint_bg_color;
  Color32 extreme_bg_color;  // text fields, scroll troughs
  ScrollGrab scroll_grab;
  Color32 warn_fg_color;
  Color32 error_fg_color;
  CornerRadius window_corner_radius;
  Shadow window_shadow;
  Color32 window_fill;
  Stroke window_stroke;
  CornerRadius menu_corner_radius;
  Color32 panel_fill;
  Shadow popup_shadow;
  float disabled_alpha = 0.5f;
  bool indent_has_left_vline = true;
  std::optional<Color32> override_text_color;

  static Visuals dark();
  static Visuals light();
  Color32 text_color() const {
    return override_text_color ? *override_text_color : widgets.noninteractive.fg_stroke.color;
  }
};

struct Spacing {
  Vec2 item_spacing{8, 3};
  Margin window_margin = Margin::same(6);
  Vec2 button_padding{4, 1};
  Margin menu_margin = Margin::same(6);
  float indent = 18;
  Vec2 interact_size{40, 18};  // minimum size of interactive widgets and rows
  float icon_width = 14;
  float scroll_bar_width = 8;
  float tooltip_width = 320;
};

struct Style {
  Spacing spacing;
  std::map<TextStyle, FontId> text_styles{
      {TextStyle::Small, {9, FontFamily::proportional()}},
      {TextStyle::Body, {12.5f, FontFamily::proportional()}},
      {TextStyle::Button, {12.5f, FontFamily::proportional()}},
      {TextStyle::Heading, {18, FontFamily::proportional()}},
      {TextStyle::Monospace, {12, FontFamily::monospace()}},
  };
  Visuals visuals;
  float animation_time = 1.0f / 12.0f;

  FontId font(TextStyle s) const;
  static Style for_theme(Theme t);
};

}  // namespace vorflux::toolkit

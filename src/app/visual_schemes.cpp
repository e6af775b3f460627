#include "app/visual_schemes.hpp"

namespace vorflux {

using namespace toolkit;

namespace {

struct SchemeColors {
  Color32 quiet_stroke, text, card, idle_stroke, idle_text, inset, hover_stroke, hover_fill, ok_text, ok_fill,
      shadow, panel;
  // The scroll bar's grab: at rest at least 3:1 against the page, as a
  // control must be; brighter under the pointer and while dragged.
  ScrollGrab grab;
};

// Dark: the faint text colour at rest (3.4:1), the muted one under the
// pointer, the normal one while dragged.
constexpr SchemeColors kDark{{27, 34, 44, 255},   {236, 241, 245, 255}, {19, 24, 32, 255},  {32, 40, 51, 255},
                             {141, 152, 165, 255}, {14, 18, 24, 255},   {19, 69, 47, 80},   {23, 29, 38, 255},
                             {82, 230, 166, 255},  {6, 22, 15, 26},     {0, 0, 0, 120},     {11, 14, 19, 255},
                             {{93, 104, 118, 255}, {141, 152, 165, 255}, {236, 241, 245, 255}}};
// Light: the faint text colour is only 2.5:1 on the light page, so the
// muted one at rest (5.5:1) and the normal one under the pointer and while
// dragged.
constexpr SchemeColors kLight{{231, 236, 234, 255}, {16, 23, 32, 255},   {255, 255, 255, 255}, {223, 230, 228, 255},
                              {88, 100, 112, 255},  {235, 240, 238, 255}, {11, 67, 43, 90},     {250, 252, 251, 255},
                              {10, 132, 82, 255},   {3, 21, 13, 28},      {2, 4, 3, 22},        {242, 245, 244, 255},
                              {{88, 100, 112, 255}, {16, 23, 32, 255}, {16, 23, 32, 255}}};

// Both fills get the same colour, so a widget looks alike whichever one it paints with. Zero
// expansion keeps its size the same in each state.
void set_state(WidgetVisuals& w, Stroke bg_stroke, Stroke fg_stroke, Color32 fill) {
  w.bg_stroke = bg_stroke;
  w.fg_stroke = fg_stroke;
  w.bg_fill = fill;
  w.weak_bg_fill = fill;
  w.corner_radius = CornerRadius::same(8);
  w.expansion = 0;
}

}  // namespace

Visuals app_visuals(Theme theme) {
  const bool light = theme == Theme::Light;
  const SchemeColors& c = light ? kLight : kDark;
  Visuals v = light ? Visuals::light() : Visuals::dark();

  // Labels, separators and frames keep the toolkit's weak fill and radius.
  v.widgets.noninteractive.bg_stroke = {1, c.quiet_stroke};
  v.widgets.noninteractive.fg_stroke = {1, c.text};
  v.widgets.noninteractive.bg_fill = c.card;
  set_state(v.widgets.inactive, {1, c.idle_stroke}, {1.5f, c.idle_text}, c.inset);
  set_state(v.widgets.hovered, {1, c.hover_stroke}, {1.5f, c.text}, c.hover_fill);
  set_state(v.widgets.active, {1, c.ok_text}, {1.5f, c.ok_text}, c.ok_fill);
  set_state(v.widgets.open, {1, c.hover_stroke}, {1.5f, c.text}, c.hover_fill);

  v.selection = {c.ok_fill, {1, c.ok_text}};
  v.hyperlink_color = c.ok_text;
  v.faint_bg_color = c.inset;
  v.extreme_bg_color = c.inset;
  // The widgets' fills are nearly the page's own colour: the grab takes
  // text colours so it can be seen.
  v.scroll_grab = c.grab;
  v.window_corner_radius = CornerRadius::same(12);
  v.window_fill = c.card;
  v.window_stroke = {1, c.idle_stroke};
  v.window_shadow = {{0, 10}, 28, 0, c.shadow};
  v.popup_shadow = v.window_shadow;
  v.menu_corner_radius = CornerRadius::same(12);
  v.panel_fill = c.panel;
  v.override_text_color.reset();
  return v;
}

}  // namespace vorflux

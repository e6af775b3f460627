#pragma once
// The interface's two colour sets (premultiplied RGBA) and the small shared
// painters. Chosen on every frame from the toolkit's theme.
#include <string>

#include "toolkit/color.hpp"
#include "toolkit/ui.hpp"

namespace vorflux {

struct ThemePalette {
  toolkit::Color32 background, accent_tint, card, card_hover, inset, border, line, sheen, text, text_muted,
      text_faint, accent, ok_text, ok_fill, ok_border, on_accent, warn_text, warn_fill, error, info, info_fill,
      toggle_off, shadow;
};

inline constexpr ThemePalette kDarkPalette{
    {11, 14, 19, 255},   {8, 29, 20, 34},     {19, 24, 32, 255},   {23, 29, 38, 255},   {14, 18, 24, 255},
    {32, 40, 51, 255},   {27, 34, 44, 255},   {14, 14, 14, 14},    {236, 241, 245, 255}, {141, 152, 165, 255},
    {93, 104, 118, 255}, {61, 220, 151, 255}, {82, 230, 166, 255}, {6, 22, 15, 26},     {19, 69, 47, 80},
    {5, 26, 16, 255},    {245, 196, 81, 255}, {23, 18, 8, 24},     {255, 125, 125, 255}, {183, 162, 255, 255},
    {19, 17, 26, 26},    {42, 51, 64, 255},   {0, 0, 0, 120}};
inline constexpr ThemePalette kLightPalette{
    {242, 245, 244, 255}, {11, 40, 27, 46},    {255, 255, 255, 255}, {250, 252, 251, 255}, {235, 240, 238, 255},
    {223, 230, 228, 255}, {231, 236, 234, 255}, {0, 0, 0, 0},         {16, 23, 32, 255},    {88, 100, 112, 255},
    {147, 158, 168, 255}, {31, 191, 122, 255},  {10, 132, 82, 255},   {3, 21, 13, 28},      {11, 67, 43, 90},
    {5, 26, 16, 255},     {154, 98, 0, 255},    {35, 25, 5, 36},      {200, 51, 51, 255},   {99, 69, 214, 255},
    {12, 9, 23, 24},      {211, 219, 217, 255}, {2, 4, 3, 22}};

inline const ThemePalette& palette_for(toolkit::Theme t) {
  return t == toolkit::Theme::Light ? kLightPalette : kDarkPalette;
}
inline const ThemePalette& current_palette(const toolkit::Context& ctx) { return palette_for(ctx.theme()); }

// The small heavy caption: "heavy" 9.5 points, 1 point between letters.
inline toolkit::RichText caption_text(std::string text, toolkit::Color32 color) {
  return toolkit::RichText(std::move(text))
      .family(toolkit::FontFamily::named("heavy"))
      .size(9.5f)
      .letter_spacing(1.0f)
      .color(color);
}

// A 1-point rule over the whole available width in `line`.
inline void separator_line(toolkit::Ui& ui) {
  const ThemePalette& p = current_palette(ui.ctx());
  toolkit::Response r = ui.allocate_exact_size({ui.available_width(), 1}, toolkit::Sense::hover_only());
  ui.painter().rect_filled(r.rect, {}, p.line);
}

}  // namespace vorflux

#pragma once
// The interface's colour roles in the dark and the light look. Colours are
// stored premultiplied by alpha, as the toolkit takes them.
#include <string_view>

#include "toolkit/color.hpp"
#include "toolkit/context.hpp"
#include "toolkit/style.hpp"

namespace vorflux {

struct ThemePalette {
  toolkit::Color32 background;
  toolkit::Color32 accent_tint;
  toolkit::Color32 card;
  toolkit::Color32 card_hover;
  toolkit::Color32 inset;
  toolkit::Color32 border;
  toolkit::Color32 line;
  toolkit::Color32 sheen;
  toolkit::Color32 text;
  toolkit::Color32 text_muted;
  toolkit::Color32 text_faint;
  toolkit::Color32 accent;
  toolkit::Color32 ok_text;
  toolkit::Color32 ok_fill;
  toolkit::Color32 ok_border;
  toolkit::Color32 on_accent;
  toolkit::Color32 warn_text;
  toolkit::Color32 warn_fill;
  toolkit::Color32 error;
  toolkit::Color32 info;
  toolkit::Color32 info_fill;
  toolkit::Color32 toggle_off;
  toolkit::Color32 shadow;
};

inline constexpr ThemePalette kDarkPalette{
    .background = {11, 14, 19, 255},
    .accent_tint = {8, 29, 20, 34},
    .card = {19, 24, 32, 255},
    .card_hover = {23, 29, 38, 255},
    .inset = {14, 18, 24, 255},
    .border = {32, 40, 51, 255},
    .line = {27, 34, 44, 255},
    .sheen = {14, 14, 14, 14},
    .text = {236, 241, 245, 255},
    .text_muted = {141, 152, 165, 255},
    .text_faint = {93, 104, 118, 255},
    .accent = {61, 220, 151, 255},
    .ok_text = {82, 230, 166, 255},
    .ok_fill = {6, 22, 15, 26},
    .ok_border = {19, 69, 47, 80},
    .on_accent = {5, 26, 16, 255},
    .warn_text = {245, 196, 81, 255},
    .warn_fill = {23, 18, 8, 24},
    .error = {255, 125, 125, 255},
    .info = {183, 162, 255, 255},
    .info_fill = {19, 17, 26, 26},
    .toggle_off = {42, 51, 64, 255},
    .shadow = {0, 0, 0, 120},
};

inline constexpr ThemePalette kLightPalette{
    .background = {242, 245, 244, 255},
    .accent_tint = {11, 40, 27, 46},
    .card = {255, 255, 255, 255},
    .card_hover = {250, 252, 251, 255},
    .inset = {235, 240, 238, 255},
    .border = {223, 230, 228, 255},
    .line = {231, 236, 234, 255},
    .sheen = {0, 0, 0, 0},
    .text = {16, 23, 32, 255},
    .text_muted = {88, 100, 112, 255},
    .text_faint = {147, 158, 168, 255},
    .accent = {31, 191, 122, 255},
    .ok_text = {10, 132, 82, 255},
    .ok_fill = {3, 21, 13, 28},
    .ok_border = {11, 67, 43, 90},
    .on_accent = {5, 26, 16, 255},
    .warn_text = {154, 98, 0, 255},
    .warn_fill = {35, 25, 5, 36},
    .error = {200, 51, 51, 255},
    .info = {99, 69, 214, 255},
    .info_fill = {12, 9, 23, 24},
    .toggle_off = {211, 219, 217, 255},
    .shadow = {2, 4, 3, 22},
};

const ThemePalette& palette_for(toolkit::Theme theme);

// The palette of the theme the context draws with now (its preference, or
// Windows' theme when following it; dark when Windows reports none).
const ThemePalette& current_palette(const toolkit::Context& ctx);

// The `theme` setting as the toolkit's preference: "dark", "light", and
// anything else follows Windows.
toolkit::ThemePreference theme_preference_from(std::string_view theme);

}  // namespace vorflux

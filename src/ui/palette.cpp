/*
 * Selects between two constant palettes and returns references to them, so a caller can keep the
 * reference; a theme other than Light gets the dark one.
 */
#include "ui/palette.hpp"

namespace vorflux {

const ThemePalette& palette_for(toolkit::Theme theme) {
  return theme == toolkit::Theme::Light ? kLightPalette : kDarkPalette;
}

const ThemePalette& current_palette(const toolkit::Context& ctx) { return palette_for(ctx.theme()); }

toolkit::ThemePreference theme_preference_from(std::string_view theme) {
  if (theme == "dark") return toolkit::ThemePreference::Dark;
  if (theme == "light") return toolkit::ThemePreference::Light;
  return toolkit::ThemePreference::System;
}

}  // namespace vorflux

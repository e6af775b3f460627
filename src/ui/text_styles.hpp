#pragma once
// Spacing, text sizes and font families of the interface, and the two small
// shared painters: the heavy caption and the rule between page regions.
#include <string_view>

#include "toolkit/style.hpp"
#include "toolkit/ui.hpp"

namespace vorflux {

// Families led by "inter-semibold" and "inter-heavy"; ordinary text uses
// the proportional family led by "inter".
inline toolkit::FontFamily semibold_family() { return toolkit::FontFamily::named("semibold"); }
inline toolkit::FontFamily heavy_family() { return toolkit::FontFamily::named("heavy"); }

// Spacing and default text sizes, the same for both looks.
void apply_ui_style(toolkit::Style& style);

// The small heavy caption: 9.5 points, 1 point between letters, the text's
// own case.
toolkit::RichText caption_text(std::string_view text, toolkit::Color32 color);

// A 1-point rule across the whole available width in the palette's `line`.
toolkit::Response separator_line(toolkit::Ui& ui);

}  // namespace vorflux

#pragma once
// The page inside the window's frame: the header bar, the scrolling body
// and, pinned at the bottom, a separator and the footer with "Restore all".
#include "state/app_state.hpp"
#include "toolkit/ui.hpp"
#include "ui/palette.hpp"

namespace vorflux {

void scroll_page(toolkit::Ui& ui, AppState& app, bool show_first_run_card);
void draw_header_bar(toolkit::Ui& ui, AppState& app, const ThemePalette& palette);
void draw_footer(toolkit::Ui& ui, AppState& app);

}  // namespace vorflux

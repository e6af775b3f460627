#pragma once
// The block inside the home card: the waiting state (waiting card, last
// game with its figures and comparison, installed games found) or the
// running game (its card, live figures, comparison, optimizations, tip).
// draw_home itself is declared with the page body, which calls it.
#include <cstddef>
#include <optional>
#include <string>

#include "state/app_state.hpp"
#include "toolkit/ui.hpp"
#include "ui/home_view.hpp"
#include "ui/page_body.hpp"
#include "ui/palette.hpp"
#include "watcher/runtime_state.hpp"

namespace vorflux {

// The "general optimizations" section's identity: its open state outlives
// the games coming and going.
inline constexpr const char* kGeneralSection = "home.general optimizations";

void stat_tiles_row(toolkit::Ui& ui, const StatTiles& tiles);
void stat_tile(const toolkit::Painter& painter, const toolkit::Rect& rect, const StatTile& tile, bool first,
               const ThemePalette& palette);
void fps_comparison(toolkit::Ui& ui, const ComparisonView& comparison);
void fps_comparison_rows(toolkit::Ui& row, const ComparisonView& comparison, const ThemePalette& palette);
void last_game_card(toolkit::Ui& row, const ThemePalette& palette, const std::string& name);
void tip_row(toolkit::Ui& row, const ThemePalette& palette, const std::string& tip);

}  // namespace vorflux

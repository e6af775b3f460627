#pragma once
// What the session tweaks did for the running game: the headline with the
// number in force, one row per item, and the indented block of general
// items.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pergame/session.hpp"
#include "toolkit/ui.hpp"
#include "ui/palette.hpp"

namespace vorflux {

// `genre_part` is "{} for {}" when the game has a genre and game-specific
// items (see optimizations_view).
void optimizations_active_label(toolkit::Ui& row, std::uint64_t active, const ThemePalette& palette,
                                const std::optional<std::string>& genre_part);
void optimization_row(toolkit::Ui& ui, const Optimization& item, bool game_specific);
// The identity under which a row with a hover text takes the focus.
toolkit::Id optimization_row_id(const Optimization& item);
void skipped_tip_row(toolkit::Ui& row, const Optimization& item, const ThemePalette& palette, bool game_specific);
void optimization_detail_text(toolkit::Ui& row, const std::string& note, const ThemePalette& palette);
void optimization_list(toolkit::Ui& ui, toolkit::Id seed, const std::vector<Optimization>& general);

}  // namespace vorflux

#pragma once
// The "Game type" row of the current-game card: the pill with the game's
// genre and its menu of the eight genres, then the minutes played.
#include <chrono>
#include <optional>
#include <string_view>

#include "catalog/records.hpp"
#include "state/app_state.hpp"
#include "toolkit/ui.hpp"
#include "ui/palette.hpp"

namespace vorflux {

// The menu's identity: one running game, one picker.
inline constexpr const char* kGameTypeMenu = "game type menu";

void game_type_picker(toolkit::Ui& row, std::optional<Genre> genre, const std::string& exe_path,
                      AppClock::time_point started, const ThemePalette& palette, AppState& app);

// A pick from the menu (also of the genre already shown): stores it for the
// executable's file name, saves, and sends recheck.
void pick_game_type_action(AppState& app, std::string_view exe_path, Genre genre);

}  // namespace vorflux

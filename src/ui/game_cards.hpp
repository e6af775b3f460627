#pragma once
// The home page's first card: the running game (icon with its halo, status
// line, name, game type picker) or, with no game, the waiting card.
#include "state/app_state.hpp"
#include "toolkit/ui.hpp"
#include "ui/palette.hpp"
#include "watcher/runtime_state.hpp"

namespace vorflux {

void current_game_card(toolkit::Ui& row, const RunningGame& game, AppState& app, const ThemePalette& palette,
                       bool paused);
void game_status_line(toolkit::Ui& row, bool paused, const ThemePalette& palette);
void waiting_card(toolkit::Ui& row, const ThemePalette& palette);

}  // namespace vorflux

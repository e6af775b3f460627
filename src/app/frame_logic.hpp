#pragma once
// The non-drawing step of every frame (tray commands, close to tray, the
// watcher's answers to recheck, the tray's tooltip and game flag) and the
// exit step of the application.
#include "state/app_state.hpp"
#include "toolkit/context.hpp"
#include "tray/tray_state.hpp"

namespace vorflux {

std::string tray_tooltip_for(const std::optional<std::string>& game_name);

void frame_logic(AppState& app, toolkit::Context& ctx, TrayPort& tray, TrayShared& shared = tray_shared());

void exit_app(AppState& app, TrayPort& tray);

}  // namespace vorflux

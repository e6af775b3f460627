#pragma once
// The non-drawing step of every frame (tray commands, close to tray, the
// tray's tooltip and game flag) and the exit step of the application.
#include <cstdint>

#include "app/app_state.hpp"
#include "toolkit/context.hpp"
#include "tray/tray_state.hpp"

namespace vorflux {

// The two calls the window makes on the tray's window and icon.
class TrayPort {
 public:
  virtual ~TrayPort() = default;
  // WM_APP+2 with wParam 1 or 0; a failed post is ignored.
  virtual void post_game_running(std::uintptr_t tray_window, bool running) = 0;
  // Deletes the icon (uID 1) of the tray window; nothing adds it again.
  virtual void delete_icon(std::uintptr_t tray_window) = 0;
};

std::string tray_tooltip_for(const std::optional<std::string>& game_name);

void frame_logic(AppState& app, toolkit::Context& ctx, TrayPort& tray, TrayShared& shared = tray_shared());

void exit_app(AppState& app, TrayPort& tray);

}  // namespace vorflux

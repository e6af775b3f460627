#pragma once
// The user's actions on the application state; each runs at once, on the
// user-interface thread, in the frame of its click.
#include "app/app_state.hpp"

namespace vorflux {

// "Restore all", from the footer button or the tray menu.
void restore_all_action(AppState& app);

}  // namespace vorflux

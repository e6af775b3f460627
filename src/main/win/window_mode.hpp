#pragma once
namespace vorflux {

// The window modes: no argument (shown) or "--tray" (hidden).
void run_window_mode(bool start_in_tray);

}  // namespace vorflux

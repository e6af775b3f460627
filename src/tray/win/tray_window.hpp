#pragma once
// The tray thread: a hidden window of class "Vorflux.Tray" with the
// notification icon, its menu and the messages of the window and of a
// second instance.
#include <windows.h>
#include <shellapi.h>

#include "tray/tray_state.hpp"

namespace vorflux {

inline constexpr const wchar_t* kTrayClass = L"Vorflux.Tray";
inline constexpr const wchar_t* kTrayTitle = L"Vorflux tray";
inline constexpr UINT kTrayCallback = WM_APP + 1;
inline constexpr UINT kTrayGameRunning = WM_APP + 2;
inline constexpr UINT kTrayShowWindow = WM_APP + 3;

// The body of the thread "tray"; returns when its message loop ends.
void tray_thread_main(TraySender sender, RepaintCallback repaint, TrayWindowCell cell);

// Fills the icon data for `window`; returns the icon it loaded (may be null).
HICON fill_tray_icon_data(NOTIFYICONDATAW& data, HWND window);

LRESULT CALLBACK tray_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The window's calls on the tray: the game flag and the final delete.
class WinTrayPort final : public TrayPort {
 public:
  void post_game_running(std::uintptr_t tray_window, bool running) override;
  void delete_icon(std::uintptr_t tray_window) override;
};

}  // namespace vorflux

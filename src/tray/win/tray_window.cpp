#include "tray/win/tray_window.hpp"

#include <algorithm>

namespace vorflux {

// The shell reads cbSize to learn which layout it was given, so the build stops if the headers
// yield any size but this one.
static_assert(sizeof(NOTIFYICONDATAW) == 976);

namespace {

// The shell finds the icon by window and id together; add, modify and delete must all use this id.
constexpr UINT kIconId = 1;

// Tray thread only.
TrayIconHandles g_handles;

// The lock spans both the check and the shell call, so a retirement cannot slip in between and
// have its icon added again. A Delete passes even after retirement, so the handles still reach
// after_call.
void notify(IconCall call, HWND window) {
  TrayShared& shared = tray_shared();
  std::lock_guard lock(shared.icon_mutex);
  if (shared.icon_retired && call != IconCall::Delete) return;
  NOTIFYICONDATAW data;
  HICON fresh = fill_tray_icon_data(data, window);
  const DWORD message = call == IconCall::Add ? NIM_ADD : call == IconCall::Modify ? NIM_MODIFY : NIM_DELETE;
  Shell_NotifyIconW(message, &data);
  for (std::uintptr_t h : g_handles.after_call(call, reinterpret_cast<std::uintptr_t>(fresh)))
    DestroyIcon(reinterpret_cast<HICON>(h));
}

void show_menu(HWND window) {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AppendMenuW(menu, MF_STRING, 1, L"Open Vorflux");
  AppendMenuW(menu, MF_STRING, 2, L"Restore all changes");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, 3, L"Quit");
  // Bold: it is what a click on the icon does.
  SetMenuDefaultItem(menu, 1, FALSE);
  POINT at{0, 0};
  if (!GetCursorPos(&at)) at = {0, 0};
  SetForegroundWindow(window);
  const BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
  // Without this the menu does not close on a click outside it.
  PostMessageW(window, WM_NULL, 0, 0);
  DestroyMenu(menu);
  if (chosen >= 1 && chosen <= 3) send_tray_command(tray_shared(), static_cast<TrayCommand>(chosen - 1));
}

}  // namespace

HICON fill_tray_icon_data(NOTIFYICONDATAW& data, HWND window) {
  TrayShared& shared = tray_shared();
  const bool game = shared.game_running.load();
  const int edge = GetSystemMetrics(SM_CXSMICON);
  // Without LR_SHARED each call loads a separate handle that the caller must destroy.
  HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(game ? 102 : 101),
                                             IMAGE_ICON, edge, edge, LR_DEFAULTCOLOR));
  ZeroMemory(&data, sizeof data);
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = kIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayCallback;
  data.hIcon = icon;
  const std::array<char16_t, 128> tip = tray_tip_units(shared);
  std::copy(tip.begin(), tip.end(), reinterpret_cast<char16_t*>(data.szTip));
  return icon;
}

LRESULT CALLBACK tray_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  TrayShared& shared = tray_shared();
  if (message == kTrayCallback) {
    switch (LOWORD(lparam)) {
      case WM_LBUTTONUP:
      case WM_LBUTTONDBLCLK:
        send_tray_command(shared, TrayCommand::Open);
        break;
      case WM_RBUTTONUP:
        show_menu(window);
        break;
      default:
        break;
    }
    return 0;
  }
  if (message == kTrayShowWindow) {
    send_tray_command(shared, TrayCommand::Open);
    return 0;
  }
  if (message == kTrayGameRunning) {
    shared.game_running.store(wparam != 0);
    notify(IconCall::Modify, window);
    return 0;
  }
  // taskkill without /f and tools that end programs politely close every
  // top-level window; the icon goes only with "Quit" or the program's exit.
  if (message == WM_CLOSE) return 0;
  const UINT taskbar = shared.taskbar_created_message.load();
  if (taskbar != 0 && message == taskbar) {
    notify(IconCall::Add, window);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void tray_thread_main(TraySender sender, RepaintCallback repaint, TrayWindowCell cell) {
  TrayShared& shared = tray_shared();
  (void)publish_tray_link(shared, std::move(sender), std::move(repaint));  // a second tray keeps the first link
  const UINT taskbar = RegisterWindowMessageW(L"TaskbarCreated");
  shared.taskbar_created_message.store(taskbar);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW cls{};
  cls.lpfnWndProc = tray_window_proc;
  cls.hInstance = instance;
  cls.lpszClassName = kTrayClass;
  RegisterClassW(&cls);
  // A hidden top-level window, not a message-only one: only top-level
  // windows hear Explorer's "TaskbarCreated" after it restarts.
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, kTrayClass, kTrayTitle, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                instance, nullptr);
  if (window == nullptr) return;
  // The program runs elevated and Explorer does not.
  if (taskbar != 0) ChangeWindowMessageFilterEx(window, taskbar, MSGFLT_ALLOW, nullptr);
  cell->store(reinterpret_cast<std::uintptr_t>(window));
  notify(IconCall::Add, window);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  notify(IconCall::Delete, window);
}

void WinTrayPort::post_game_running(std::uintptr_t tray_window, bool running) {
  PostMessageW(reinterpret_cast<HWND>(tray_window), kTrayGameRunning, running ? 1 : 0, 0);
}

void WinTrayPort::delete_icon(std::uintptr_t tray_window) {
  TrayShared& shared = tray_shared();
  std::lock_guard lock(shared.icon_mutex);
  // Set under the same lock as the delete, so a later "TaskbarCreated" does not bring the icon
  // back.
  shared.icon_retired = true;
  NOTIFYICONDATAW data;
  ZeroMemory(&data, sizeof data);
  data.cbSize = sizeof data;
  data.hWnd = reinterpret_cast<HWND>(tray_window);
  data.uID = kIconId;
  Shell_NotifyIconW(NIM_DELETE, &data);
}

}  // namespace vorflux

/*
 * Tests what is reported about the foreground window, and the fatal-error box, against real
 * windows. The child modes run in a second copy of the test program, because the foreground query
 * reports nothing for a window of the calling process. A child shows its window, the test polls
 * until that child's process id turns up, and then compares what it reads. These tests need a
 * desktop session where a window can come to the front.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/log.hpp"
#include "platform/win/fatal_box.hpp"
#include "platform/win/win_child.hpp"
#include "platform/win/win_ops.hpp"
#include "storage/data_dir.hpp"
#include "support/child.hpp"
#include "util/win/win_util.hpp"

// A window over the left half ("half") or all ("full") of the primary
// monitor, brought to the foreground.
VORFLUX_CHILD_MODE(platform_window) {
  HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return 2;
  RECT r = info.rcMonitor;
  // Only the width is halved. On a 1920 by 1080 monitor the window is 960 by 1080, which gives the
  // expected coverage of 0.5.
  if (args.at(1) == "half") r.right = r.left + (r.right - r.left) / 2;
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"Vorflux.PlatformTest";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"platform test", WS_POPUP | WS_VISIBLE,
                                r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr,
                                nullptr, wc.hInstance, nullptr);
  if (!window) return 3;
  SetForegroundWindow(window);
  // Signalled only after the window exists and has asked for the foreground. The earlier returns
  // signal nothing, so the parent's wait does not succeed on a child without a window.
  vorflux::testing::signal_ready(args.at(0));
  DWORD end = GetTickCount() + 60000;
  MSG msg;
  // The queue is emptied every 10 ms or so to keep the window responsive while the test looks at
  // it.
  while (GetTickCount() < end) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(10);
  }
  return 0;
}

// Shows the fatal-error box; the parent reads and closes it.
VORFLUX_CHILD_MODE(platform_fatal) {
  vorflux::show_fatal_error(args.at(0));
  return 0;
}

namespace vorflux::testing {
namespace {

// Polls up to 300 times with 20 ms between tries, about 6 seconds, because the switch to the
// foreground takes effect with a delay. An answer for another process is ignored, and running out
// of tries gives nullopt.
std::optional<ForegroundApp> foreground_of(WinOps& ops, DWORD pid) {
  for (int i = 0; i < 300; ++i) {
    auto app = ops.foreground_app();
    if (app && app->pid == pid) return app;
    Sleep(20);
  }
  return std::nullopt;
}

TEST(WinForeground, CoverageOfATestWindow) {
  WinOps ops;
  struct Case {
    const wchar_t* size;
    float coverage;
    bool fullscreen;
  } cases[] = {{L"half", 0.5f, false}, {L"full", 1.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(win::narrow(c.size));
    ReadyEvent ready;
    WinChild child("platform_window", {ready.name(), c.size});
    ASSERT_TRUE(ready.wait());
    auto app = foreground_of(ops, child.pid());
    ASSERT_TRUE(app.has_value()) << "the test window never came to the foreground";
    EXPECT_FLOAT_EQ(app->coverage, c.coverage);
    EXPECT_EQ(app->fullscreen, c.fullscreen);
    EXPECT_TRUE(app->exe_path.ends_with("\\vorflux_tests.exe")) << app->exe_path;
    EXPECT_EQ(app->exe_path[1], ':') << app->exe_path;  // drive-letter form
  }
}

// The window must be confirmed as the foreground one before the query. Otherwise nullopt could
// come from some other state of the desktop and the test would prove nothing.
TEST(WinForeground, OwnWindowGivesNothing) {
  WinOps ops;
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"Vorflux.PlatformOwnTest";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"own", WS_POPUP | WS_VISIBLE, 0, 0, 200,
                                200, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  SetForegroundWindow(window);
  // Waits at most 50 times 20 ms, one second, for the switch.
  for (int i = 0; i < 50 && GetForegroundWindow() != window; ++i) Sleep(20);
  ASSERT_EQ(GetForegroundWindow(), window);
  EXPECT_EQ(ops.foreground_app(), std::nullopt);
  DestroyWindow(window);
}

TEST(WinFatalBox, ShowsTheMessageAndTheLogPath) {
  wchar_t temp[MAX_PATH];
  // The returned folder ends in a backslash, so the name can be appended directly.
  GetTempPathW(MAX_PATH, temp);
  std::wstring data = std::wstring(temp) + L"vorflux-fatal-test";
  // The child takes its environment from this process when it is created, so the variable is set
  // before that and removed right after, to leave later tests unaffected.
  SetEnvironmentVariableW(L"VORFLUX_DATA_DIR", data.c_str());
  WinChild child("platform_fatal", {L"window failed: boom"});
  SetEnvironmentVariableW(L"VORFLUX_DATA_DIR", nullptr);

  HWND box = nullptr;
  for (int i = 0; i < 500 && !box; ++i) {
    // #32770 is the window class of system dialogs. Class and title could also match a box of
    // another process, so the process id decides.
    HWND w = FindWindowW(L"#32770", L"Vorflux");
    DWORD pid = 0;
    if (w) GetWindowThreadProcessId(w, &pid);
    if (pid == child.pid()) box = w;
    else Sleep(20);
  }
  ASSERT_NE(box, nullptr) << "no message box appeared";
  wchar_t text[1024] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 1024);  // the box's static text
  std::string want = fatal_box_text("window failed: boom",
                                    log_file_path(std::filesystem::path(data)));
  EXPECT_EQ(win::narrow(text), want);
  // Stands for a press of the OK button. It is posted rather than sent, so the test does not wait
  // for the box to handle it; the child then returns 0.
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(child.wait(), 0u);
}

}  // namespace
}  // namespace vorflux::testing

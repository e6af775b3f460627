// The real vorflux.exe asked to close its tray window, the way taskkill
// without /f and polite shutdown tools do: the tray stays, a click still
// opens the window, and "Quit" still ends the program and takes the icon.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"
#include "support/win/run.hpp"
#include "support/win/wait.hpp"
#include "toolkit/win/runtime.hpp"
#include "toolkit/win/spawn.hpp"

namespace vorflux::testing {
namespace {

namespace fs = std::filesystem;

constexpr UINT kIconCallback = WM_APP + 1;

class TrayClose : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::wstring exe = test_exe_dir() + L"vorflux.exe";
    SetEnvironmentVariableW(L"VORFLUX_DATA_DIR", dir_.path().wstring().c_str());
    started_ = toolkit::testing::start_to_file(exe, L"\"" + exe + L"\"", test_exe_dir() + L"tray-close.txt", 0, pi_);
    SetEnvironmentVariableW(L"VORFLUX_DATA_DIR", nullptr);
  }
  void TearDown() override {
    if (pi_.hProcess == nullptr) return;
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(pi_.hProcess, 255);
      WaitForSingleObject(pi_.hProcess, 5000);
    }
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
  }

  std::string log() const { return file_text(dir_ / "vorflux.log"); }
  bool running() const { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }
  long wait_exit() const {
    if (WaitForSingleObject(pi_.hProcess, 20000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return static_cast<long>(code);
  }
  HWND find(const wchar_t* cls, const wchar_t* title) const {
    HWND w = nullptr;
    wait_until([&] { return (w = window_of(pi_.dwProcessId, cls, title)) != nullptr; });
    return w;
  }
  HWND main_window() const { return find(toolkit::win::window_class_name(), L"Vorflux"); }
  HWND tray_window() const { return find(L"Vorflux.Tray", L"Vorflux tray"); }

  // Whether the notification area holds our icon: only an icon that is
  // there can be modified (an empty change alters nothing).
  static bool icon_shown(HWND tray) {
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = tray;
    nid.uID = 1;
    return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
  }

  // After the close, with the window hidden in the tray: the tray window
  // and its icon are still there, a click on the icon opens the window, and
  // "Quit" ends the program and removes the icon.
  void expect_tray_still_works(HWND tray, HWND window, bool had_icon) {
    Sleep(500);  // the close has been handled
    ASSERT_TRUE(running()) << log();
    EXPECT_TRUE(IsWindow(tray)) << "the tray window was destroyed";
    EXPECT_EQ(window_of(pi_.dwProcessId, L"Vorflux.Tray", L"Vorflux tray"), tray);
    if (had_icon) {
      EXPECT_TRUE(icon_shown(tray)) << "the icon went with the close";
    }

    ASSERT_FALSE(IsWindowVisible(window));
    PostMessageW(tray, kIconCallback, 1, WM_LBUTTONUP);
    EXPECT_TRUE(wait_until([&] { return IsWindowVisible(window) != FALSE; }, 15000)) << "a click did not open it";

    PostMessageW(tray, kIconCallback, 1, WM_RBUTTONUP);
    HWND menu = nullptr;
    ASSERT_TRUE(wait_until([&] {
      return (menu = window_of(pi_.dwProcessId, L"#32768", nullptr)) != nullptr && IsWindowVisible(menu);
    }));
    PostMessageW(menu, WM_KEYDOWN, VK_UP, 0);  // "Quit", the last item
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(wait_exit(), 0) << log();
    if (had_icon) {
      EXPECT_FALSE(icon_shown(tray)) << "a ghost icon stayed";
    }
  }

  TempDir dir_{"tray-close"};
  PROCESS_INFORMATION pi_{};
  bool started_ = false;
};

TEST_F(TrayClose, ACloseMessageLeavesTheTray) {
  ASSERT_TRUE(started_);
  HWND window = main_window();
  ASSERT_NE(window, nullptr) << log();
  HWND tray = tray_window();
  ASSERT_NE(tray, nullptr) << log();
  ASSERT_TRUE(wait_until([&] { return IsWindowVisible(window) != FALSE; }));
  const bool had_icon = wait_until([&] { return icon_shown(tray); }, 5000);
  PostMessageW(tray, WM_CLOSE, 0, 0);
  Sleep(300);
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(wait_until([&] { return !IsWindowVisible(window); }, 15000));
  expect_tray_still_works(tray, window, had_icon);
  if (!had_icon) GTEST_SKIP() << "this Wine has no notification area; the icon itself was not checked";
}

// taskkill without /f posts WM_CLOSE to every top-level window of the
// process: the window hides to the tray and the tray stays.
TEST_F(TrayClose, TaskkillWithoutForceLeavesTheTray) {
  ASSERT_TRUE(started_);
  HWND window = main_window();
  ASSERT_NE(window, nullptr) << log();
  HWND tray = tray_window();
  ASSERT_NE(tray, nullptr) << log();
  ASSERT_TRUE(wait_until([&] { return IsWindowVisible(window) != FALSE; }));
  const bool had_icon = wait_until([&] { return icon_shown(tray); }, 5000);
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  const RunResult kill =
      run_program(std::wstring(system) + L"\\taskkill.exe", {L"/pid", std::to_wstring(pi_.dwProcessId)});
  EXPECT_EQ(kill.exit_code, 0u) << kill.out;
  EXPECT_TRUE(wait_until([&] { return !IsWindowVisible(window); }, 15000)) << "the window did not close to the tray";
  expect_tray_still_works(tray, window, had_icon);
  if (!had_icon) GTEST_SKIP() << "this Wine has no notification area; the icon itself was not checked";
}

}  // namespace
}  // namespace vorflux::testing

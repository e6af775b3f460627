// The real vorflux.exe asked to close its tray window, the way taskkill
// without /f and polite shutdown tools do: the tray stays, a click still
// opens the window, and "Quit" still ends the program and takes the icon.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"
#include "support/win/program.hpp"
#include "support/win/run.hpp"
#include "support/win/wait.hpp"

namespace vorflux::testing {
namespace {

namespace fs = std::filesystem;

constexpr UINT kIconCallback = WM_APP + 1;

class TrayClose : public ::testing::Test {
 protected:
  // Each test starts with the window shown and the tray window there;
  // whether the icon shows too depends on this Wine.
  void SetUp() override {
    ASSERT_TRUE(program_.started());
    window_ = program_.wait_main_window();
    ASSERT_NE(window_, nullptr) << log();
    tray_ = program_.wait_tray_window();
    ASSERT_NE(tray_, nullptr) << log();
    ASSERT_TRUE(wait_until([&] { return IsWindowVisible(window_) != FALSE; }));
    had_icon_ = wait_until([&] { return icon_shown(tray_); }, 5000);
  }

  std::string log() const { return file_text(dir_ / "vorflux.log"); }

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
  void expect_tray_still_works() {
    Sleep(500);  // the close has been handled
    ASSERT_TRUE(program_.running()) << log();
    EXPECT_TRUE(IsWindow(tray_)) << "the tray window was destroyed";
    EXPECT_EQ(program_.tray_window(), tray_);
    if (had_icon_) {
      EXPECT_TRUE(icon_shown(tray_)) << "the icon went with the close";
    }

    ASSERT_FALSE(IsWindowVisible(window_));
    PostMessageW(tray_, kIconCallback, 1, WM_LBUTTONUP);
    EXPECT_TRUE(wait_until([&] { return IsWindowVisible(window_) != FALSE; }, 15000)) << "a click did not open it";

    PostMessageW(tray_, kIconCallback, 1, WM_RBUTTONUP);
    HWND menu = nullptr;
    ASSERT_TRUE(wait_until([&] {
      return (menu = window_of(program_.pid(), L"#32768", nullptr)) != nullptr && IsWindowVisible(menu);
    }));
    PostMessageW(menu, WM_KEYDOWN, VK_UP, 0);  // "Quit", the last item
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(program_.wait_exit(), 0) << log();
    if (had_icon_) {
      EXPECT_FALSE(icon_shown(tray_)) << "a ghost icon stayed";
    }
  }

  TempDir dir_{"tray-close"};
  Program program_{dir_.path(), {}, L"tray-close.txt"};
  HWND window_ = nullptr;
  HWND tray_ = nullptr;
  bool had_icon_ = false;
};

TEST_F(TrayClose, ACloseMessageLeavesTheTray) {
  PostMessageW(tray_, WM_CLOSE, 0, 0);
  Sleep(300);
  PostMessageW(window_, WM_CLOSE, 0, 0);
  ASSERT_TRUE(wait_until([&] { return !IsWindowVisible(window_); }, 15000));
  expect_tray_still_works();
  if (!had_icon_) GTEST_SKIP() << "this Wine has no notification area; the icon itself was not checked";
}

// taskkill without /f posts WM_CLOSE to every top-level window of the
// process: the window hides to the tray and the tray stays.
TEST_F(TrayClose, TaskkillWithoutForceLeavesTheTray) {
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  const RunResult kill =
      run_program(std::wstring(system) + L"\\taskkill.exe", {L"/pid", std::to_wstring(program_.pid())});
  EXPECT_EQ(kill.exit_code, 0u) << kill.out;
  EXPECT_TRUE(wait_until([&] { return !IsWindowVisible(window_); }, 15000)) << "the window did not close to the tray";
  expect_tray_still_works();
  if (!had_icon_) GTEST_SKIP() << "this Wine has no notification area; the icon itself was not checked";
}

}  // namespace
}  // namespace vorflux::testing

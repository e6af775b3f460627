// The real vorflux.exe in its window modes, each run with a data folder of
// its own: the window, the hand-off of a second start, closing to the tray,
// the tray's messages and menu, the looks and the renderer failure.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/win/program.hpp"
#include "support/win/run.hpp"
#include "support/win/screen.hpp"
#include "support/win/wait.hpp"
#include "util/win/win_util.hpp"

namespace vorflux::testing {
namespace {

namespace fs = std::filesystem;

// Where a run's output goes, unless a test names another file.
constexpr const wchar_t* kLog = L"window-mode.txt";

// A null handle counts as not visible. Waiting for true on a window that was never found therefore
// runs into the timeout and fails, which lets some tests skip a null check; waiting for false on
// null succeeds at once.
bool visible(HWND w) { return w != nullptr && IsWindowVisible(w); }
bool wait_visible(HWND w, bool want, int ms = 15000) {
  return wait_until([&] { return visible(w) == want; }, ms);
}

// data_ is built from dir_ and has to stay declared after it, because members are initialised in
// that order.
class WindowMode : public ::testing::Test {
 protected:
  // The folder has to exist before the program starts, since put_config and put_file write into it
  // first.
  void SetUp() override { fs::create_directories(data_); }
  std::string log() const { return file_text(data_ / "vorflux.log"); }
  void put_config(const std::string& json) { put_file(data_ / "config.json", json); }
  TempDir dir_{"window-mode"};
  fs::path data_ = dir_.path() / "data";
};

TEST_F(WindowMode, OpensAt380By660WithTheDarkBackground) {
  put_config(R"({"theme": "dark"})");
  Program p(data_, {}, kLog);
  ASSERT_TRUE(p.started());
  HWND w = p.wait_main_window();
  ASSERT_NE(w, nullptr) << log();
  ASSERT_TRUE(wait_visible(w, true));
  RECT rc{};
  GetClientRect(w, &rc);
  const UINT dpi = GetDpiForWindow(w);
  EXPECT_EQ(rc.right - rc.left, MulDiv(380, static_cast<int>(dpi), 96));
  EXPECT_EQ(rc.bottom - rc.top, MulDiv(660, static_cast<int>(dpi), 96));
  EXPECT_FALSE(GetWindowLongW(w, GWL_STYLE) & WS_MAXIMIZEBOX);
  EXPECT_FALSE(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_NE(p.wait_tray_window(), nullptr);
  Sleep(500);
  auto shot = take_screenshot(test_exe_dir() + L"window-mode-dark.ppm");
  if (!shot) GTEST_SKIP() << "no screenshot";
  const POINT o = client_to_screen(w);
  EXPECT_TRUE(shot->at(o.x + 5, o.y + 500).close_to({11, 14, 19}, 2)) << shot->at(o.x + 5, o.y + 500).text();
  // The blurred green highlight in the top-left corner.
  const Rgb glow = shot->at(o.x + 10, o.y + 5);
  EXPECT_GT(glow.g, 14 + 4) << glow.text();
  EXPECT_GT(glow.g, glow.r) << glow.text();
}

TEST_F(WindowMode, LightThemeGivesTheLightBackground) {
  put_config(R"({"theme": "light"})");
  Program p(data_, {}, kLog);
  HWND w = p.wait_main_window();
  ASSERT_TRUE(wait_visible(w, true)) << log();
  Sleep(500);
  auto shot = take_screenshot(test_exe_dir() + L"window-mode-light.ppm");
  if (!shot) GTEST_SKIP() << "no screenshot";
  const POINT o = client_to_screen(w);
  EXPECT_TRUE(shot->at(o.x + 5, o.y + 500).close_to({242, 245, 244}, 2)) << shot->at(o.x + 5, o.y + 500).text();
}

TEST_F(WindowMode, CloseHidesAndTheTrayOrASecondStartBringsItBack) {
  Program p(data_, {}, kLog);
  HWND w = p.wait_main_window();
  ASSERT_TRUE(wait_visible(w, true)) << log();
  HWND tray = p.wait_tray_window();
  ASSERT_NE(tray, nullptr);

  // A close with close_to_tray (the default) hides the window; the program stays.
  PostMessageW(w, WM_CLOSE, 0, 0);
  ASSERT_TRUE(wait_visible(w, false));
  Sleep(300);
  EXPECT_TRUE(p.running());

  // A click on the icon: the notification area's callback with WM_LBUTTONUP.
  PostMessageW(tray, WM_APP + 1, 1, WM_LBUTTONUP);
  EXPECT_TRUE(wait_visible(w, true));

  PostMessageW(w, WM_CLOSE, 0, 0);
  ASSERT_TRUE(wait_visible(w, false));

  // A second start hands over and ends.
  {
    Program second(data_, {}, L"window-mode-second.txt");
    EXPECT_EQ(second.wait_exit(), 0);
  }
  EXPECT_NE(log().find("already running; asked it to show its window: true"), std::string::npos) << log();
  EXPECT_TRUE(wait_visible(w, true));
  // Also a second start with --tray (the start-with-Windows task).
  PostMessageW(w, WM_CLOSE, 0, 0);
  ASSERT_TRUE(wait_visible(w, false));
  {
    Program second(data_, {L"--tray"}, L"window-mode-second.txt");
    EXPECT_EQ(second.wait_exit(), 0);
  }
  EXPECT_TRUE(wait_visible(w, true));
  EXPECT_TRUE(p.running());
}

TEST_F(WindowMode, CloseWithoutCloseToTrayEnds) {
  put_config(R"({"close_to_tray": false})");
  Program p(data_, {}, kLog);
  HWND w = p.wait_main_window();
  ASSERT_TRUE(wait_visible(w, true)) << log();
  ASSERT_NE(p.wait_tray_window(), nullptr);
  PostMessageW(w, WM_CLOSE, 0, 0);
  EXPECT_EQ(p.wait_exit(), 0);
}

TEST_F(WindowMode, TrayStartOpensHiddenAndOnTopFollowsTheSetting) {
  put_config(R"({"always_on_top": true})");
  Program p(data_, {L"--tray"}, kLog);
  HWND tray = p.wait_tray_window();
  ASSERT_NE(tray, nullptr) << log();
  HWND w = p.wait_main_window();
  ASSERT_NE(w, nullptr);
  Sleep(500);
  EXPECT_FALSE(visible(w));
  EXPECT_TRUE(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // The tray window is a hidden top-level tool window.
  EXPECT_FALSE(visible(tray));
  EXPECT_EQ(GetParent(tray), nullptr);
  EXPECT_TRUE(GetWindowLongW(tray, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  PostMessageW(tray, WM_APP + 3, 0, 0);  // as a second instance asks
  EXPECT_TRUE(wait_visible(w, true));
}

// Wine's notification area: a window that shows only while it holds icons.
HWND wine_tray() { return FindWindowW(nullptr, L"Wine System Tray"); }

TEST_F(WindowMode, TaskbarCreatedAddsTheIconAgain) {
  Program p(data_, {L"--tray"}, kLog);
  HWND tray = p.wait_tray_window();
  ASSERT_NE(tray, nullptr) << log();
  HWND area = nullptr;
  ASSERT_TRUE(wait_until([&] { return visible(area = wine_tray()); })) << "no notification area with our icon";

  // The icon goes, as when Explorer restarts.
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = tray;
  nid.uID = 1;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
  ASSERT_TRUE(wait_visible(area, false, 5000)) << "another icon is in the notification area";

  PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(wait_visible(area, true, 10000));

  // Once the program has quit, nothing adds it again.
  PostMessageW(tray, WM_APP + 1, 1, WM_LBUTTONUP);
  HWND w = p.wait_main_window();
  ASSERT_TRUE(wait_visible(w, true));
  PostMessageW(w, WM_CLOSE, 0, 0);
  ASSERT_TRUE(wait_visible(w, false));
}

// Picks "Quit", the tray menu's last item; whether the menu showed.
bool quit_from_tray_menu(const Program& p) {
  HWND tray = p.wait_tray_window();
  if (tray == nullptr) return false;
  PostMessageW(tray, WM_APP + 1, 1, WM_RBUTTONUP);
  HWND menu = nullptr;
  if (!wait_until([&] { return (menu = window_of(p.pid(), L"#32768", nullptr)) != nullptr && IsWindowVisible(menu); }))
    return false;
  PostMessageW(menu, WM_KEYDOWN, VK_UP, 0);
  PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
  return true;
}

TEST_F(WindowMode, TrayMenuQuitEnds) {
  Program p(data_, {}, kLog);
  HWND w = p.wait_main_window();
  ASSERT_TRUE(wait_visible(w, true)) << log();
  // With close_to_tray on: the program ends.
  ASSERT_TRUE(quit_from_tray_menu(p));
  EXPECT_EQ(p.wait_exit(), 0);
}

// A start while the running instance is ending (its window takes seconds
// to go under Wine) is not handed over to it: it waits for it to end and
// opens its own window.
TEST_F(WindowMode, StartWhileTheRunningOneEndsOpensItsOwnWindow) {
  enum class End { close_without_tray, tray_quit };
  for (End end : {End::close_without_tray, End::tray_quit}) {
    SCOPED_TRACE(end == End::close_without_tray ? "closed, close_to_tray off" : "tray menu Quit");
    put_config(end == End::close_without_tray ? R"({"close_to_tray": false})" : "{}");
    Program first(data_, {}, kLog);
    HWND w = first.wait_main_window();
    ASSERT_TRUE(wait_visible(w, true)) << log();
    ASSERT_NE(first.wait_tray_window(), nullptr);
    if (end == End::close_without_tray) {
      PostMessageW(w, WM_CLOSE, 0, 0);
    } else {
      ASSERT_TRUE(quit_from_tray_menu(first));
    }
    Sleep(1000);
    Program second(data_, {}, L"window-mode-second.txt");
    ASSERT_TRUE(second.started());
    HWND shown = nullptr;
    EXPECT_TRUE(wait_until([&] { return visible(shown = second.main_window()); }, 15000)) << log();
    EXPECT_EQ(first.wait_exit(0), 0) << "the second window came before the first instance had ended";
    EXPECT_TRUE(second.running());
    EXPECT_EQ(log().find("already running;"), std::string::npos) << log();
    if (shown) PostMessageW(shown, WM_CLOSE, 0, 0);
    if (end == End::close_without_tray) {
      EXPECT_EQ(second.wait_exit(), 0);
    }
  }
}

// A session.json whose entry cannot be undone under Wine (no power mode).
void put_unrestorable_session(const fs::path& data) {
  put_file(data / "session.json", R"([
  {
    "tweak": "power_mode_best",
    "prior": {
      "kind": "overlay",
      "overlay": "ded574b5-45a0-4f42-8737-46345c09c238"
    }
  }
])");
}

// Whether the dark toast with its error dot shows within about three
// seconds, 70 points above the window's bottom edge; nothing without a
// screenshot.
std::optional<bool> error_toast_shows(HWND w, const wchar_t* shot_name) {
  const POINT o = client_to_screen(w);
  RECT rc{};
  GetClientRect(w, &rc);
  bool card = false, dot = false;
  for (int attempt = 0; attempt < 8 && !(card && dot); ++attempt) {
    Sleep(400);
    auto shot = take_screenshot(test_exe_dir() + shot_name);
    if (!shot) return std::nullopt;
    for (int y = rc.bottom - 130; y < rc.bottom - 60; ++y)
      for (int x = 20; x < rc.right - 20; ++x) {
        const Rgb c = shot->at(o.x + x, o.y + y);
        card |= c.close_to({19, 24, 32}, 1);
        dot |= c.r > 200 && c.g < 160 && c.b < 160;  // the error dot
      }
  }
  return card && dot;
}

TEST_F(WindowMode, SessionThatCannotBeRestoredShowsTheNotice) {
  put_config(R"({"theme": "dark"})");
  put_unrestorable_session(data_);
  Program p(data_, {}, kLog);
  HWND w = p.wait_main_window();
  ASSERT_TRUE(wait_visible(w, true)) << log();
  const std::optional<bool> toast = error_toast_shows(w, L"window-mode-notice.ppm");
  if (!toast) GTEST_SKIP() << "no screenshot";
  EXPECT_TRUE(*toast) << "no toast card with its error dot";
  EXPECT_FALSE(fs::exists(data_ / "session.json") && file_text(data_ / "session.json").find("power_mode_best") ==
                                                         std::string::npos);
}

// Started in the tray, the crash recovery's notice waits for the window:
// opened 12 s later, well after the notice's six seconds, it still shows.
TEST_F(WindowMode, TrayStartKeepsTheRecoveryNoticeForTheWindow) {
  put_config(R"({"theme": "dark"})");
  put_unrestorable_session(data_);
  Program p(data_, {L"--tray"}, kLog);
  HWND tray = p.wait_tray_window();
  ASSERT_NE(tray, nullptr) << log();
  HWND w = p.wait_main_window();
  ASSERT_NE(w, nullptr);
  Sleep(12000);
  ASSERT_FALSE(visible(w));
  PostMessageW(tray, WM_APP + 1, 1, WM_LBUTTONUP);
  ASSERT_TRUE(wait_visible(w, true));
  const std::optional<bool> toast = error_toast_shows(w, L"window-mode-tray-notice.ppm");
  if (!toast) GTEST_SKIP() << "no screenshot";
  EXPECT_TRUE(*toast) << "no toast card with its error dot";
}

TEST_F(WindowMode, BothRenderersUnavailableShowTheFatalBox) {
  // The Unix environment of a nested wine: OpenGL 2.1 only, no d3d12.dll.
  const std::wstring out = test_exe_dir() + L"window-mode-env.txt";
  // The appearance of this file is the signal for the end of the run further down, so one left
  // from an earlier run has to go first.
  DeleteFileW((out + L".rc").c_str());
  const std::string cmd = "/bin/sh " + std::string(VORFLUX_SOURCE_DIR) + "/tests/toolkit/run_in_env.sh " +
                          unix_path(out) + " MESA_GL_VERSION_OVERRIDE=2.1 " +
                          "WINEDLLOVERRIDES=mscoree,mshtml=;winedbg.exe=d;d3d12=d VORFLUX_DATA_DIR=" +
                          unix_path(data_.wstring()) + " -- " + unix_path(test_exe_dir()) + "vorflux.exe";
  // Each byte is widened by itself, which is correct for ASCII only, so the paths have to be plain
  // ASCII. CreateProcessW may write to its command line, hence a modifiable string.
  std::wstring line(cmd.begin(), cmd.end());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi));
  // The process started here is the shell, not vorflux.exe, so its handles are of no use for
  // finding the window or the end of the program. The box is found by class and title instead, and
  // the end by the .rc file.
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  HWND box = nullptr;
  // #32770 is the class of Windows dialogs, which message boxes use. The longer limit allows for
  // the nested start.
  wait_until([&] { return (box = FindWindowW(L"#32770", L"Vorflux")) != nullptr; }, 30000);
  ASSERT_NE(box, nullptr) << log();
  wchar_t text[2048] = {};
  // 0xFFFF is the id a message box gives to its text.
  GetDlgItemTextW(box, 0xFFFF, text, 2048);
  const std::string shown = win::narrow(text);
  EXPECT_TRUE(shown.starts_with("Vorflux could not open its window: ")) << shown;
  EXPECT_NE(shown.find("cannot load d3d12.dll"), std::string::npos) << shown;
  // Both attempts have to be on record: the log shows the OpenGL failure and the switch, while the
  // box names the Direct3D one that ended the start.
  EXPECT_NE(log().find("OpenGL window failed ("), std::string::npos) << log();
  EXPECT_NE(log().find("); trying Direct3D 12"), std::string::npos) << log();
  // Acts like pressing OK; until the box is answered the program waits and the .rc file does not
  // appear.
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(wait_until([&] { return GetFileAttributesW((out + L".rc").c_str()) != INVALID_FILE_ATTRIBUTES; }, 30000));
  // The file can be seen before its content has been written, so the read waits a little longer.
  Sleep(100);
  EXPECT_EQ(file_text(fs::path(out + L".rc")), "0\n");
}

}  // namespace
}  // namespace vorflux::testing

namespace vorflux::testing {
namespace {

// The Linux process of the one vorflux.exe running in this Wine prefix:
// its /proc folder as a Z: path.
std::wstring linux_proc_of_program() {
  std::string prefix;
  {
    std::istringstream env(file_text(fs::path(L"Z:\\proc\\self\\environ")));
    std::string var;
    // Entries in environ are separated by NUL characters, not line breaks. The whole entry is
    // kept, name included, so that it can be searched for as it stands in other processes'
    // environments.
    while (std::getline(env, var, '\0'))
      if (var.starts_with("WINEPREFIX=")) prefix = var;
  }
  std::error_code ec;
  // With ec given, a missing or unreadable /proc yields an empty walk instead of an exception, and
  // the function returns an empty path.
  for (const auto& e : fs::directory_iterator(L"Z:\\proc", ec)) {
    const std::wstring name = e.path().filename().wstring();
    // Processes are the folders with purely numeric names; the rest of /proc is skipped.
    if (name.empty() || name.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
    if (file_text(e.path() / "cmdline").find("vorflux.exe") == std::string::npos) continue;
    // Comparing the prefix leaves out a vorflux.exe that runs in another Wine prefix. If this
    // process has no WINEPREFIX set, the first match by name is taken.
    if (prefix.empty() || file_text(e.path() / "environ").find(prefix) != std::string::npos) return e.path().wstring();
  }
  return {};
}

// User plus system time of a Linux process, in clock ticks.
long long cpu_ticks(const std::wstring& proc) {
  const std::string stat = file_text(fs::path(proc) / "stat");
  // The second field is the program name in parentheses and may itself contain blanks or
  // parentheses, so counting starts after the last closing one.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream in(stat.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  // Skipping ") " makes the first word read field 3 of the line; fields 14 and 15 are then the
  // user and system time.
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  return utime + stime;
}

std::string rss(const std::wstring& proc) {
  std::istringstream in(file_text(fs::path(proc) / "status"));
  std::string line;
  // The number comes back as text with its padding and unit, because it is just printed; "?"
  // stands for a process that could not be read.
  while (std::getline(in, line))
    if (line.starts_with("VmRSS:")) return line.substr(6);
  return "?";
}

// Figures for the closing note, not a check: idle CPU over 10 s shown,
// closed to the tray and started in the tray, and the working set.
TEST_F(WindowMode, DISABLED_IdleFigures) {
  auto measure = [&](const char* state, const std::wstring& proc) {
    const long long a = cpu_ticks(proc);
    Sleep(10000);
    const long long b = cpu_ticks(proc);
    std::printf("%s: cpu ticks over 10 s = %lld, VmRSS =%s\n", state, b - a, rss(proc).c_str());
  };
  {
    Program p(data_, {}, kLog);
    HWND w = p.wait_main_window();
    ASSERT_TRUE(wait_visible(w, true));
    Sleep(5000);
    const std::wstring proc = linux_proc_of_program();
    ASSERT_FALSE(proc.empty());
    measure("shown", proc);
    PostMessageW(w, WM_CLOSE, 0, 0);
    ASSERT_TRUE(wait_visible(w, false));
    Sleep(3000);
    measure("closed to the tray", proc);
  }
  Sleep(2000);
  {
    Program p(data_, {L"--tray"}, kLog);
    ASSERT_NE(p.wait_tray_window(), nullptr);
    Sleep(5000);
    const std::wstring proc = linux_proc_of_program();
    ASSERT_FALSE(proc.empty());
    measure("started in the tray", proc);
  }
}

}  // namespace
}  // namespace vorflux::testing

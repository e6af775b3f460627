// The real vorflux.exe under Wine: frames that draw what the window already
// shows are not presented, and nothing that changes is lost by that. After
// pointer moves over a still spot a hover still shows (and goes again), a
// notice still comes and goes, every click ends on the settled picture, and
// what the window menu covered is drawn again once it has closed.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/config.hpp"
#include "support/temp_dir.hpp"
#include "support/win/program.hpp"
#include "support/win/run.hpp"
#include "support/win/screen.hpp"
#include "support/win/wait.hpp"

namespace vorflux::testing {
namespace {

namespace fs = std::filesystem;

class StillWindow : public ::testing::Test {
 protected:
  void start(const std::string& config, const std::optional<std::string>& session = std::nullopt) {
    wchar_t display[64];
    if (GetEnvironmentVariableW(L"DISPLAY", display, 64) == 0) GTEST_SKIP() << "no X display";
    std::ofstream(data_.path() / "config.json") << config;
    if (session) std::ofstream(data_.path() / "session.json") << *session;
    program_.emplace(data_.path(), std::vector<std::wstring>{}, L"still-window.txt");
    ASSERT_TRUE(program_->started());
    ASSERT_TRUE(wait_until([&] { return (window_ = program_->main_window()) != nullptr && IsWindowVisible(window_); }))
        << "no window";
  }
  void TearDown() override { program_.reset(); }
  POINT screen(int x, int y) const { return client_to_screen(window_, x, y); }
  // xdotool steps ("mousemove X Y" in client points become screen points).
  void pointer(const std::string& steps) {
    ASSERT_TRUE(run_unix("xdotool " + steps, fs::path(test_exe_dir() + L"still-window-xdotool.done")));
  }
  std::string move(int x, int y) const {
    const POINT p = screen(x, y);
    return "mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " ";
  }
  // A press held as a person holds it: the window runs frames meanwhile.
  std::string click(int x, int y) const { return move(x, y) + "sleep 0.3 mousedown 1 sleep 0.1 mouseup 1 "; }
  std::optional<Screenshot> shot() { return take_screenshot(test_exe_dir() + L"still-window.ppm"); }
  // Pixels of the client area that differ, but where Wine's own tray
  // window lies over it (it may be drawn above or below the page).
  int client_differences(const Screenshot& a, const Screenshot& b) const {
    RECT client{};
    GetClientRect(window_, &client);
    const POINT o = screen(0, 0);
    RECT tray{};
    if (HWND t = FindWindowW(nullptr, L"Wine System Tray"); t && IsWindowVisible(t)) GetWindowRect(t, &tray);
    int n = 0;
    for (int y = o.y; y < o.y + client.bottom; ++y)
      for (int x = o.x; x < o.x + client.right; ++x)
        if (!PtInRect(&tray, POINT{x, y}) && !a.at(x, y).close_to(b.at(x, y), 0)) ++n;
    return n;
  }
  bool all_settings_shown() const {
    auto c = load_config(data_.path());
    return c && c->show_all_settings;
  }

  TempDir data_{"still-window"};
  std::optional<Program> program_;
  HWND window_ = nullptr;
};

TEST_F(StillWindow, HoverShowsAfterStillMovesAndGoesAgain) {
  start(R"({"first_run_done": true, "theme": "dark"})");
  if (IsSkipped() || HasFatalFailure()) return;
  Sleep(1500);
  std::string still;
  for (int i = 0; i < 30; ++i) still += move(212 + (i % 2) * 4, 27) + "sleep 0.03 ";
  pointer(still);
  Sleep(400);
  auto a = shot();
  if (!a) GTEST_SKIP() << "no screenshot";
  // Inside the "Restore all" button at the bottom, away from its text.
  const POINT fill = screen(26, 620);
  pointer(move(60, 628));
  Sleep(500);
  auto b = shot();
  ASSERT_TRUE(b);
  pointer(move(212, 27));
  Sleep(500);
  auto c = shot();
  ASSERT_TRUE(c);
  const Rgb idle = a->at(fill.x, fill.y), hovered = b->at(fill.x, fill.y), left = c->at(fill.x, fill.y);
  EXPECT_TRUE(idle.close_to({19, 24, 32}, 3)) << idle.text();
  EXPECT_FALSE(hovered.close_to(idle, 2)) << "no hover on screen: " << hovered.text();
  EXPECT_TRUE(left.close_to(idle, 1)) << "the hover stayed: " << left.text();
}

TEST_F(StillWindow, ANoticeComesAndGoes) {
  // A session that cannot be restored under Wine: its notice at start.
  start(R"({"first_run_done": true, "theme": "dark"})", R"([
  {"tweak": "power_mode_best", "prior": {"kind": "overlay", "overlay": "ded574b5-45a0-4f42-8737-46345c09c238"}}
])");
  if (IsSkipped() || HasFatalFailure()) return;
  RECT rc{};
  GetClientRect(window_, &rc);
  auto dot_shown = [&](const Screenshot& s) {
    const POINT o = screen(0, 0);
    for (int y = rc.bottom - 130; y < rc.bottom - 60; ++y)
      for (int x = 20; x < rc.right - 20; ++x) {
        const Rgb p = s.at(o.x + x, o.y + y);
        if (p.r > 200 && p.g < 160 && p.b < 160) return true;  // the error dot
      }
    return false;
  };
  Sleep(1500);
  auto shown = shot();
  if (!shown) GTEST_SKIP() << "no screenshot";
  EXPECT_TRUE(dot_shown(*shown));
  Sleep(6000);  // past the notice's six seconds
  auto gone = shot();
  ASSERT_TRUE(gone);
  EXPECT_FALSE(dot_shown(*gone));
}

// "All settings" opened and closed with the pointer kept still, closed
// after a wheel scroll, and a card opened: the screen shows the settled
// picture, the same one a 1-pixel move of the pointer draws.
TEST_F(StillWindow, EveryClickEndsOnTheSettledPicture) {
  start(R"({"first_run_done": true, "theme": "dark"})");
  if (IsSkipped() || HasFatalFailure()) return;
  Sleep(1500);
  if (!shot()) GTEST_SKIP() << "no screenshot";
  struct Step {
    const char* name;
    std::string steps;  // ending with the click, where the pointer then stays
    POINT at;
    std::optional<bool> all_settings;  // what the click leaves in config.json
  };
  std::vector<Step> steps;
  for (int round = 1; round <= 3; ++round) {
    steps.push_back({"open", click(70, 380), {70, 380}, true});
    steps.push_back({"close", click(70, 394), {70, 394}, false});
  }
  // Two notches down bring the header to 238.
  steps.push_back({"open", click(70, 380), {70, 380}, true});
  steps.push_back({"close after a scroll", move(200, 450) + "sleep 0.3 click 5 sleep 0.3 click 5 sleep 0.5 " + click(70, 238),
                   {70, 238}, false});
  steps.push_back({"open", click(70, 380), {70, 380}, true});
  steps.push_back({"a card opened", click(100, 575), {100, 575}, std::nullopt});
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    auto before = shot();
    ASSERT_TRUE(before);
    pointer(s.steps);
    if (s.all_settings) {
      ASSERT_TRUE(wait_until([&] { return all_settings_shown() == *s.all_settings; })) << "the click missed";
    }
    Sleep(600);
    auto still = shot();
    ASSERT_TRUE(still);
    EXPECT_GT(client_differences(*before, *still), 1000) << "the click changed nothing";
    pointer(move(s.at.x + 1, s.at.y));
    Sleep(600);
    auto moved = shot();
    ASSERT_TRUE(moved);
    EXPECT_EQ(client_differences(*still, *moved), 0) << "the screen showed a picture that had not settled";
  }
}

// Alt+Space opens the window menu; closing it draws again what it covered.
// (Wine enters no menu mode for Alt on its own, kept from Windows or not.)
TEST_F(StillWindow, AltSpaceOpensTheWindowMenu) {
  start(R"({"first_run_done": true, "theme": "dark"})");
  if (IsSkipped() || HasFatalFailure()) return;
  Sleep(1500);
  pointer(move(200, 500) + "sleep 0.5");
  auto page = shot();
  if (!page) GTEST_SKIP() << "no screenshot";
  const DWORD thread = GetWindowThreadProcessId(window_, nullptr);
  auto in_menu = [&] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(thread, &info) && (info.flags & GUI_INMENUMODE) != 0;
  };
  auto menu_shown = [&] {
    HWND m = FindWindowW(L"#32768", nullptr);
    return m && IsWindowVisible(m) && GetWindowThreadProcessId(m, nullptr) == thread;
  };
  pointer("key alt+space");
  ASSERT_TRUE(wait_until([&] { return menu_shown(); }, 5000)) << "no window menu";
  // The first Escape closes the menu, the second leaves the menu mode.
  pointer("key Escape sleep 0.3 key Escape");
  ASSERT_TRUE(wait_until([&] { return !in_menu() && !menu_shown(); }, 5000)) << "the menu stayed";
  Sleep(600);
  auto after = shot();
  ASSERT_TRUE(after);
  EXPECT_EQ(client_differences(*page, *after), 0) << "the menu's picture stayed on the page";
}

}  // namespace
}  // namespace vorflux::testing

// The real vorflux.exe under Wine: frames that draw what the window already
// shows are not presented, and nothing that changes is lost by that. After
// pointer moves over a still spot a hover still shows (and goes again), and
// a notice still comes and goes.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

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
  std::optional<Screenshot> shot() { return take_screenshot(test_exe_dir() + L"still-window.ppm"); }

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

}  // namespace
}  // namespace vorflux::testing

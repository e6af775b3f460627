// The real vorflux.exe under Wine driven by keys alone (xdotool, with the
// pointer resting on an empty spot of the header: keys go to the window
// under the pointer). What the keys did is read back from config.json.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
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

class KeyboardWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t display[64];
    if (GetEnvironmentVariableW(L"DISPLAY", display, 64) == 0) GTEST_SKIP() << "no X display";
    program_.emplace(data_.path(), std::vector<std::wstring>{}, L"keyboard-window.txt");
    ASSERT_TRUE(program_->started());
    window_ = program_->wait_main_window();
    ASSERT_NE(window_, nullptr) << "no window";
    Sleep(1500);  // fonts baked, first frames on screen
  }
  void TearDown() override {
    if (program_) program_->close(window_);
    program_.reset();
  }
  // Each key of `keys` (xdotool's names) a moment apart, the pointer on
  // the header between the product name and its buttons.
  void keys(const std::string& keys) {
    const POINT p = client_to_screen(window_, 200, 20);
    std::string cmd = "xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " sleep 0.2";
    std::string k;
    for (size_t i = 0; i <= keys.size(); ++i) {
      if (i < keys.size() && keys[i] != ' ') {
        k += keys[i];
        continue;
      }
      if (!k.empty()) cmd += " key " + k + " sleep 0.25";
      k.clear();
    }
    ASSERT_TRUE(run_unix(cmd, std::filesystem::path(test_exe_dir() + L"keyboard-window-xdotool.done")));
  }
  std::optional<Config> config() const { return load_config(data_.path()); }

  TempDir data_{"keyboard-window"};
  std::optional<Program> program_;
  HWND window_ = nullptr;
};

TEST_F(KeyboardWindow, TabSpaceEnterAndEscapeWorkTheWindow) {
  const Config start = config().value_or(default_config());
  ASSERT_FALSE(start.paused);
  // The theme button, Settings, then the master switch: Space pauses.
  keys("Tab Tab Tab space");
  ASSERT_TRUE(wait_until([&] { auto c = config(); return c && c->paused; })) << "the master switch did not flip";

  // Back to Settings; Enter opens its popup with the focus on its first
  // box; two Tabs on to "Keep window on top", which Space ticks.
  keys("shift+Tab Return Tab Tab space");
  ASSERT_TRUE(wait_until([&] { auto c = config(); return c && c->always_on_top; })) << "no box ticked";

  // Enter opens the popup again, Escape closes it and the focus is back on
  // Settings: Shift+Tab reaches the theme button, and Enter switches the
  // dark look (Wine's) to the light one. Had the popup stayed open, the
  // keys would have picked its last segment, "Dark".
  keys("Return Escape shift+Tab Return");
  ASSERT_TRUE(wait_until([&] { auto c = config(); return c && c->theme != start.theme; })) << "theme unchanged";
  EXPECT_EQ(config()->theme, "light");
  const Config end = *config();
  EXPECT_TRUE(end.paused);
  EXPECT_TRUE(end.always_on_top);
  EXPECT_EQ(end.close_to_tray, start.close_to_tray);
  EXPECT_EQ(end.start_with_windows, start.start_with_windows);
}

}  // namespace
}  // namespace vorflux::testing

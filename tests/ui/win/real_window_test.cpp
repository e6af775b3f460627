// The real vorflux.exe under Wine, driven as a user would with clicks of
// xdotool on the X display: "Optimize" on the first-run card applies the
// recommended persistent tweaks and shows its notice, "Restore all" puts
// every value back, the theme button switches the look and stores it.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog.hpp"
#include "engine/apply.hpp"
#include "platform/win/registry.hpp"
#include "engine/config.hpp"
#include "engine/engine.hpp"
#include "platform/win/win_ops.hpp"
#include "support/temp_dir.hpp"
#include "support/win/program.hpp"
#include "support/win/run.hpp"
#include "support/win/screen.hpp"
#include "support/win/wait.hpp"

namespace vorflux::testing {
namespace {

namespace fs = std::filesystem;

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t display[64];
    if (GetEnvironmentVariableW(L"DISPLAY", display, 64) == 0) GTEST_SKIP() << "no X display";
    program_.emplace(data_.path(), std::vector<std::wstring>{}, L"real-window.txt");
    ASSERT_TRUE(program_->started());
    window_ = program_->wait_main_window();
    ASSERT_NE(window_, nullptr) << "no window";
    Sleep(1500);  // fonts baked, first frames on screen
  }
  void TearDown() override {
    if (program_) program_->close(window_);  // close_to_tray is on: hidden, then ended below
    program_.reset();
  }
  // Client point (x, y) on the X screen.
  POINT screen(int x, int y) const { return client_to_screen(window_, x, y); }
  void click(int x, int y) {
    const POINT p = screen(x, y);
    ASSERT_TRUE(run_unix("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) +
                             " sleep 0.2 click 1 sleep 0.2 mousemove 0 0",
                         fs::path(test_exe_dir() + L"real-window-xdotool.done")));
  }
  // The client area as it is on screen.
  struct Client {
    Screenshot shot;
    POINT origin;
    int w, h;
    Rgb at(int x, int y) const { return shot.at(origin.x + x, origin.y + y); }
  };
  std::optional<Client> client() {
    auto s = take_screenshot(test_exe_dir() + L"real-window-shot.ppm");
    if (!s) return std::nullopt;
    RECT r;
    GetClientRect(window_, &r);
    return Client{std::move(*s), screen(0, 0), r.right, r.bottom};
  }
  std::optional<Config> config() const { return load_config(data_.path()); }

  TempDir data_{"real-window"};
  std::optional<Program> program_;
  HWND window_ = nullptr;
};

bool green(Rgb c) { return c.g > 150 && c.g > c.r + 60 && c.g > c.b + 30; }

// The live value of each registry action of the recommended persistent
// tweaks, as text (absent: "-").
std::vector<std::string> recommended_registry_values(const Catalog& catalog) {
  std::vector<std::string> out;
  const SystemInfo machine = WinOps().system_info();
  for (const Tweak& t : catalog.tweak) {
    if (t.scope != Scope::persistent || std::find(t.presets.begin(), t.presets.end(), "recommended") == t.presets.end())
      continue;
    if (machine_misses(t, machine)) continue;  // not offered on this machine
    for (const Action& a : t.actions) {
      if (const auto* r = std::get_if<action::Registry>(&a)) {
        auto v = win::reg_read(r->key, r->name);
        out.push_back(t.id + " " + r->name + " " + (v && *v ? (**v == r->value ? "target" : "other") : "-"));
      } else if (const auto* f = std::get_if<action::RegistryField>(&a)) {
        auto v = win::reg_read(f->key, f->name);
        std::string field = "-";
        if (v && *v)
          if (const auto* s = std::get_if<RegSz>(&**v))
            if (auto got = get_field(s->value, f->field)) field = *got == f->value ? "target" : "other";
        out.push_back(t.id + " " + f->field + " " + field);
      }
    }
  }
  return out;
}

TEST_F(RealWindow, OptimizeThenRestoreAllThenTheme) {
  const Catalog catalog = *load_builtin_catalog();
  const std::vector<std::string> before = recommended_registry_values(catalog);
  ASSERT_GE(before.size(), 3u);

  // "Optimize": the green button at the right of the first-run card.
  auto c = client();
  ASSERT_TRUE(c);
  std::optional<POINT> button;
  for (int y = 150; y < c->h - 80 && !button; ++y)
    for (int x = c->w - 130; x < c->w - 20; ++x)
      if (green(c->at(x, y)) && green(c->at(x + 50, y)) && green(c->at(x, y + 20))) {
        button = POINT{x + 30, y + 15};
        break;
      }
  ASSERT_TRUE(button) << "no Optimize button";
  // Untick "Start with Windows ...": Wine has no task scheduler, and the
  // first-run notice would then be that failure.
  std::optional<POINT> box;
  for (int y = button->y + 20; y < c->h - 80 && !box; ++y)
    for (int x = 20; x < 70 && !box; ++x)
      if (green(c->at(x, y)) && green(c->at(x, y + 8))) box = POINT{x + 6, y + 8};
  ASSERT_TRUE(box) << "no ticked box";
  click(box->x, box->y);
  Sleep(300);
  c = client();
  ASSERT_TRUE(c);
  EXPECT_FALSE(green(c->at(box->x, box->y))) << "the box is still ticked";
  click(button->x, button->y);
  ASSERT_TRUE(wait_until([&] { auto cfg = config(); return cfg && cfg->first_run_done; }));
  Sleep(500);
  for (const std::string& v : recommended_registry_values(catalog)) EXPECT_TRUE(v.ends_with(" target")) << v;

  // Its notice: a toast above the footer with the red dot of an error, as
  // Wine cannot apply "Keep all CPU cores awake" (no active power plan to read).
  c = client();
  ASSERT_TRUE(c);
  bool error_dot = false, ok_dot = false;
  for (int y = c->h - 110; y < c->h - 60; ++y)
    for (int x = 20; x < c->w - 20; ++x) {
      error_dot = error_dot || c->at(x, y).close_to({255, 125, 125}, 25);
      ok_dot = ok_dot || c->at(x, y).close_to({61, 220, 151}, 25);
    }
  EXPECT_TRUE(error_dot) << "no error toast";
  EXPECT_FALSE(ok_dot) << "success shown although a tweak failed";

  // "Restore all" in the footer: every value as it was, preset "none".
  click(60, c->h - 12 - 17);
  ASSERT_TRUE(wait_until([&] { auto cfg = config(); return cfg && cfg->preset == "none"; }));
  Sleep(500);
  EXPECT_EQ(recommended_registry_values(catalog), before);

  // The theme button left of Settings: the light look, stored.
  c = client();
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->at(5, c->h / 2).close_to({11, 14, 19}, 2)) << c->at(5, c->h / 2).text();
  click(c->w - 16 - 28 - 6 - 14, 14 + 15);
  ASSERT_TRUE(wait_until([&] { auto cfg = config(); return cfg && cfg->theme == "light"; }));
  Sleep(500);
  c = client();
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->at(5, c->h / 2).close_to({242, 245, 244}, 2)) << c->at(5, c->h / 2).text();
}

}  // namespace
}  // namespace vorflux::testing

// The page gallery under Wine: every fixture state drawn by the real page
// code in the real window, checked at chosen pixels and regions of its
// screenshot. The pictures stay in the test folder's "page-gallery" folder
// for looking at.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/win/run.hpp"
#include "support/win/screen.hpp"
#include "toolkit/color.hpp"
#include "toolkit/win/spawn.hpp"

namespace vorflux {
namespace {

using toolkit::Rgba8;
namespace fs = std::filesystem;

// One state's picture, cut to the window's client area.
struct Shot {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  Rgba8 at(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return {};
    const size_t i = (static_cast<size_t>(y) * w + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2], 255};
  }
};

std::optional<Shot> load_shot(const fs::path& dir, const std::string& name) {
  int ox, oy, cw, ch;
  {
    std::ifstream t(dir / (name + ".txt"));
    if (!(t >> ox >> oy >> cw >> ch)) return std::nullopt;
  }
  const auto all = testing::read_ppm(dir / (name + ".ppm"));
  if (!all) return std::nullopt;
  Shot s;
  s.w = cw;
  s.h = ch;
  s.rgb.resize(static_cast<size_t>(cw) * ch * 3);
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x)
      for (int c = 0; c < 3; ++c) {
        const int sx = ox + x, sy = oy + y;
        s.rgb[(static_cast<size_t>(y) * cw + x) * 3 + c] =
            sx < all->w && sy < all->h ? all->rgb[(static_cast<size_t>(sy) * all->w + sx) * 3 + c] : 0;
      }
  return s;
}

bool similar(Rgba8 a, Rgba8 b, int tol) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
std::string text(Rgba8 c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }
bool green(Rgba8 c) { return c.g > 150 && c.g > c.r + 60 && c.g > c.b + 30; }
int luminance(Rgba8 c) { return (c.r * 3 + c.g * 6 + c.b) / 10; }

// Rows of column x whose pixel passes `pred`, as runs (first row, length).
std::vector<std::pair<int, int>> runs(const Shot& s, int x, const std::function<bool(Rgba8)>& pred, int y0 = 0,
                                      int y1 = -1) {
  if (y1 < 0) y1 = s.h;
  std::vector<std::pair<int, int>> out;
  for (int y = y0; y < y1; ++y) {
    if (!pred(s.at(x, y))) continue;
    if (!out.empty() && out.back().first + out.back().second == y) ++out.back().second;
    else out.push_back({y, 1});
  }
  return out;
}
int longest(const std::vector<std::pair<int, int>>& r) {
  int best = 0;
  for (auto [y, n] : r) best = std::max(best, n);
  return best;
}
// Whether a pixel passing `pred` lies in the rectangle.
std::optional<std::pair<int, int>> find(const Shot& s, int x0, int y0, int x1, int y1,
                                        const std::function<bool(Rgba8)>& pred) {
  for (int y = std::max(y0, 0); y < std::min(y1, s.h); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, s.w); ++x)
      if (pred(s.at(x, y))) return std::pair{x, y};
  return std::nullopt;
}

const Rgba8 kDarkBg{11, 14, 19, 255};
const Rgba8 kLightBg{242, 245, 244, 255};
const Rgba8 kDarkCard{19, 24, 32, 255};
const Rgba8 kDarkInset{14, 18, 24, 255};
const Rgba8 kDarkBorder{32, 40, 51, 255};
const Rgba8 kDarkGrab{93, 104, 118, 255};   // the scroll bar's grab: faint text
const Rgba8 kLightGrab{88, 100, 112, 255};  // muted text

class PageGallery : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    wchar_t display[64];
    if (GetEnvironmentVariableW(L"DISPLAY", display, 64) == 0) return;
    dir_ = fs::path(testing::test_exe_dir()) / "page-gallery";
    std::error_code ec;
    fs::remove_all(dir_, ec);
    fs::create_directories(dir_);
    auto r = toolkit::testing::spawn_to_file(L"vorflux_page_gallery.exe", {L"--out=" + dir_.wstring()}, 120000,
                                             L"page-gallery.txt");
    out_ = r.out;
    ran_ = r.exit_code == 0;
  }
  void SetUp() override {
    if (dir_.empty()) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(ran_) << out_;
  }
  Shot shot(const std::string& name) {
    auto s = load_shot(dir_, name);
    EXPECT_TRUE(s) << name << ": " << out_;
    return s ? *s : Shot{};
  }
  static inline fs::path dir_;
  static inline std::string out_;
  static inline bool ran_ = false;
};

// Defaults: the first-run card, "Recommended" raised in the choice.
TEST_F(PageGallery, Defaults) {
  const Shot s = shot("defaults");
  ASSERT_EQ(s.w, 380);
  EXPECT_TRUE(similar(s.at(5, 400), kDarkBg, 1)) << text(s.at(5, 400));
  // ok_fill over the background: (6,22,15,26) premultiplied.
  const Rgba8 ok_fill_on_bg{16, 35, 32, 255};
  EXPECT_GT(longest(runs(s, 24, [&](Rgba8 c) { return similar(c, ok_fill_on_bg, 3); })), 100);
  // The choice: left of its label, segment 1 shows the inset and segment 0
  // is raised in the card colour over the same rows.
  const auto inset_rows = runs(s, 140, [](Rgba8 c) { return similar(c, kDarkInset, 1); });
  ASSERT_FALSE(inset_rows.empty());
  auto seg = std::max_element(inset_rows.begin(), inset_rows.end(),
                              [](auto a, auto b) { return a.second < b.second; });
  EXPECT_GE(seg->second, 30);
  const int mid = seg->first + seg->second / 2;
  EXPECT_TRUE(similar(s.at(23, mid), kDarkCard, 1)) << text(s.at(23, mid));
  EXPECT_TRUE(similar(s.at(23, seg->first - 3), kDarkBg, 1)) << text(s.at(23, seg->first - 3));
}

TEST_F(PageGallery, AllSettingsOpenInBothThemes) {
  for (const char* name : {"all-settings-dark", "all-settings-light"}) {
    const Shot s = shot(name);
    const bool light = std::string(name).ends_with("light");
    EXPECT_TRUE(similar(s.at(5, 400), light ? kLightBg : kDarkBg, 1)) << name << " " << text(s.at(5, 400));
    const Rgba8 card = light ? Rgba8{255, 255, 255, 255} : kDarkCard;
    // Tweak cards one under the other below the header, each with its switch.
    const auto cards = runs(s, 22, [&](Rgba8 c) { return similar(c, card, 1); }, 330, s.h - 60);
    int tall = 0;
    for (auto [y, n] : cards) tall += n >= 30;
    EXPECT_GE(tall, 2) << name;
    EXPECT_TRUE(find(s, s.w - 60, 380, s.w - 16, s.h - 60, green)) << name;
  }
}

// The scroll bar's grab at the right edge, in the text colour of its theme
// that stands out 3:1 from the page.
TEST_F(PageGallery, ScrollGrabShowsInBothThemes) {
  for (const char* name : {"all-settings-dark", "all-settings-light"}) {
    const Shot s = shot(name);
    const Rgba8 grab = std::string(name).ends_with("light") ? kLightGrab : kDarkGrab;
    int best = 0;
    for (int x = s.w - 30; x < s.w; ++x)
      best = std::max(best, longest(runs(s, x, [&](Rgba8 c) { return similar(c, grab, 2); }, 50, s.h - 60)));
    EXPECT_GE(best, 40) << name;
  }
}

// Paused: the preset row and "All settings" drawn at the disabled opacity.
TEST_F(PageGallery, PausedDimsTheSettingsBlock) {
  const Shot paused = shot("paused");
  const Shot on = shot("all-settings-dark");
  int max_paused = 0, max_on = 0;
  for (int y = 300; y < 400; ++y)
    for (int x = 16; x < 364; ++x) {
      max_paused = std::max(max_paused, luminance(paused.at(x, y)));
      max_on = std::max(max_on, luminance(on.at(x, y)));
    }
  EXPECT_GT(max_on, 200);
  EXPECT_LT(max_paused, max_on * 7 / 10);
}

// The popup below the Settings button, moved left so that it stays inside.
TEST_F(PageGallery, SettingsPopupStaysInside) {
  const Shot s = shot("settings-popup");
  EXPECT_TRUE(find(s, s.w - 320, 40, s.w, 130, green));  // the ticked tray box
  int right = -1;
  for (int y = 60; y < 200; ++y)
    for (int x = 0; x < s.w; ++x)
      if (similar(s.at(x, y), kDarkBorder, 2)) right = std::max(right, x);
  EXPECT_GE(right, s.w - 4);
  EXPECT_LE(right, s.w - 1);
}

TEST_F(PageGallery, OpenCardShowsItsSourceLink) {
  const Shot s = shot("tweak-card-open");
  const Rgba8 ok_text{82, 230, 166, 255};
  EXPECT_TRUE(find(s, 16, 420, s.w - 16, s.h - 60, [&](Rgba8 c) { return similar(c, ok_text, 40); }));
}

TEST_F(PageGallery, ToastAtTheBottomCentre) {
  const Shot s = shot("toast");
  // White card on the light background, its bottom edge 70 above the window's.
  const auto white = runs(s, s.w / 2, [](Rgba8 c) { return similar(c, {255, 255, 255, 255}, 1); }, s.h - 140, s.h);
  ASSERT_FALSE(white.empty());
  EXPECT_GE(white.back().second, 8);  // below the text
  EXPECT_NEAR(white.back().first + white.back().second, s.h - 70, 2);
  EXPECT_TRUE(find(s, 40, s.h - 110, s.w - 40, s.h - 70, [](Rgba8 c) { return similar(c, {31, 191, 122, 255}, 20); }));
}

// The smallest window: the body scrolls (its bar shows at the right of the
// scroll region) and the footer is whole.
TEST_F(PageGallery, MinimumWindowScrollsAndKeepsTheFooter) {
  const Shot s = shot("minimum");
  ASSERT_EQ(s.w, 360);
  ASSERT_EQ(s.h, 480);
  int bar = 0;
  for (int x = s.w - 28; x < s.w - 16; ++x)
    bar = std::max(bar, longest(runs(s, x, [](Rgba8 c) { return similar(c, kDarkGrab, 2); }, 60, s.h - 70)));
  EXPECT_GT(bar, 40);
  // "Restore all": its card-coloured fill ends above the bottom margin.
  const auto button = runs(s, 24, [](Rgba8 c) { return similar(c, kDarkCard, 2); }, s.h - 60, s.h);
  ASSERT_FALSE(button.empty());
  EXPECT_GE(button.back().second, 25);
  EXPECT_LE(button.back().first + button.back().second, s.h - 12);
}

// A new app and the first-run card at once: the prompt comes first.
TEST_F(PageGallery, PromptBeforeFirstRunCard) {
  const Shot s = shot("new-app");
  auto yes = find(s, 20, 150, 160, s.h - 60, green);  // "Yes, optimize it", left
  auto optimize = find(s, 250, 150, s.w - 20, s.h - 60, green);  // "Optimize", right
  ASSERT_TRUE(yes);
  ASSERT_TRUE(optimize);
  EXPECT_LT(yes->second + 40, optimize->second);
}

}  // namespace
}  // namespace vorflux

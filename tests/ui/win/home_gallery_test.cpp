// The home page's gallery states under Wine ("home-*" of the page gallery),
// checked at pixels and regions of their screenshots. Positions are those
// of the 380-point-wide window at 96 dpi, where points are pixels.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/win/run.hpp"
#include "support/win/screen.hpp"
#include "toolkit/win/spawn.hpp"

namespace vorflux::testing {
namespace {

namespace fs = std::filesystem;

struct Box {
  int x0, y0, x1, y1;
};

// One state's picture, cut to the window's client area.
struct Picture {
  Screenshot s;
  int ox = 0, oy = 0;
  Rgb at(int x, int y) const { return s.at(ox + x, oy + y); }
  int count(Box b, const std::function<bool(Rgb)>& test) const {
    int n = 0;
    for (int y = b.y0; y < b.y1; ++y)
      for (int x = b.x0; x < b.x1; ++x) n += test(at(x, y)) ? 1 : 0;
    return n;
  }
  // The largest green excess (green over red) in the box.
  int greenest(Box b) const {
    int best = -255;
    for (int y = b.y0; y < b.y1; ++y)
      for (int x = b.x0; x < b.x1; ++x) best = std::max(best, at(x, y).g - at(x, y).r);
    return best;
  }
};

std::optional<Picture> load(const fs::path& dir, const std::string& name) {
  Picture p;
  int w = 0, h = 0;
  std::ifstream t(dir / (name + ".txt"));
  if (!(t >> p.ox >> p.oy >> w >> h)) return std::nullopt;
  auto s = read_ppm(dir / (name + ".ppm"));
  if (!s) return std::nullopt;
  p.s = std::move(*s);
  return p;
}

auto like(Rgb c, int tol) {
  return [c, tol](Rgb p) { return p.close_to(c, tol); };
}

const Rgb kOrange{250, 150, 40};  // the fixture icon's disc
const Rgb kDarkWarn{245, 196, 81}, kLightWarn{154, 98, 0};
const Rgb kDarkOk{82, 230, 166}, kLightOk{10, 132, 82};
const Rgb kDarkInset{14, 18, 24}, kLightInset{235, 240, 238};
const Rgb kDarkText{236, 241, 245};

class HomeGallery : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    wchar_t display[64];
    if (GetEnvironmentVariableW(L"DISPLAY", display, 64) == 0) return;
    dir_ = fs::path(test_exe_dir()) / "home-gallery";
    std::error_code ec;
    fs::remove_all(dir_, ec);
    fs::create_directories(dir_);
    auto r = toolkit::testing::spawn_to_file(L"vorflux_page_gallery.exe", {L"--out=" + dir_.wstring(), L"--only=home-*"},
                                             120000, L"home-gallery.txt");
    out_ = r.out;
    ran_ = r.exit_code == 0;
  }
  void SetUp() override {
    if (dir_.empty()) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(ran_) << out_;
  }
  Picture shot(const std::string& name) {
    auto p = load(dir_, name);
    EXPECT_TRUE(p) << name << ": " << out_;
    return p ? *p : Picture{};
  }
  static inline fs::path dir_;
  static inline std::string out_;
  static inline bool ran_ = false;
};

// A running game: its icon in the 52-point square, three tiles, and the
// comparison's badges in the warn colours because both figures dropped.
TEST_F(HomeGallery, RunningGameWithIconTilesAndADrop) {
  struct Case {
    const char* name;
    Rgb inset, warn, ok;
  };
  for (const Case& c : {Case{"home-running", kDarkInset, kDarkWarn, kDarkOk},
                        Case{"home-running-light", kLightInset, kLightWarn, kLightOk}}) {
    SCOPED_TRACE(c.name);
    const Picture p = shot(c.name);
    EXPECT_GT(p.count({31, 187, 83, 239}, like(kOrange, 6)), 300);  // the icon's texture
    for (int x : {35, 140, 245}) EXPECT_TRUE(p.at(x, 280).close_to(c.inset, 1)) << x << " " << p.at(x, 280).text();
    const Box badges{31, 335, 210, 360};
    EXPECT_GT(p.count(badges, like(c.warn, 12)), 60);
    EXPECT_EQ(p.count(badges, like(c.ok, 12)), 0);
    EXPECT_TRUE(p.at(35, 580).close_to(c.inset, 1)) << "tip box " << p.at(35, 580).text();
  }
}

// No genre: the accent placeholder instead of an icon and the warn line.
TEST_F(HomeGallery, RunningGameWithoutGenre) {
  const Picture p = shot("home-no-genre");
  EXPECT_GT(p.count({31, 173, 83, 225}, [](Rgb c) { return c.g > 150 && c.g > c.r + 60; }), 2000);
  EXPECT_EQ(p.count({0, 0, 380, 660}, like(kOrange, 6)), 0);
  EXPECT_GT(p.count({31, 250, 240, 275}, like(kDarkWarn, 12)), 10);  // "Pick its type for extra optimizations"
}

// The general section open: its rows' titles stand where the section's
// header was followed by the tip alone.
TEST_F(HomeGallery, GeneralSectionOpen) {
  const Box rows{50, 530, 341, 640};
  EXPECT_GT(shot("home-general-open").count(rows, like(kDarkText, 12)), 60);
  EXPECT_EQ(shot("home-running").count(rows, like(kDarkText, 12)), 0);
}

// No game: the last game's tiles and its comparison, up on both figures.
TEST_F(HomeGallery, LastGameCard) {
  struct Case {
    const char* name;
    Rgb ok, warn, inset;
  };
  for (const Case& c : {Case{"home-last-game", kDarkOk, kDarkWarn, kDarkInset},
                        Case{"home-last-game-light", kLightOk, kLightWarn, kLightInset}}) {
    SCOPED_TRACE(c.name);
    const Picture p = shot(c.name);
    const Box badges{31, 355, 220, 385};
    EXPECT_GT(p.count(badges, like(c.ok, 12)), 60);
    EXPECT_EQ(p.count(badges, like(c.warn, 12)), 0);
    EXPECT_TRUE(p.at(35, 300).close_to(c.inset, 1)) << p.at(35, 300).text();
  }
}

// The genre menu open under the pill: the current genre's entry selected,
// the menu over the tiles and the badges.
TEST_F(HomeGallery, GenreMenuOpen) {
  const Picture menu = shot("home-genre-menu");
  const Picture plain = shot("home-running");
  EXPECT_TRUE(menu.at(248, 290).close_to({23, 44, 44}, 3)) << menu.at(248, 290).text();  // selection fill
  EXPECT_TRUE(plain.at(248, 290).close_to(kDarkInset, 1)) << plain.at(248, 290).text();
  const Box covered{121, 335, 210, 360};
  EXPECT_GT(plain.count(covered, like(kDarkWarn, 12)), 30);
  EXPECT_LT(menu.count(covered, like(kDarkWarn, 12)), 5);
}

// A quarter second after a click: on, streaks cross the card and a ring
// spreads from the knob; off, the shadow sweeps in from the right and the
// knob is at the left.
TEST_F(HomeGallery, MasterCardMidAnimation) {
  const Box title_area{140, 66, 265, 140};
  const Box above_track{262, 64, 370, 82};
  const Picture on = shot("home-master-on");
  const Picture rest = shot("home-last-game");  // on, no recent click
  EXPECT_GT(on.greenest(title_area), rest.greenest(title_area) + 40);
  EXPECT_GT(on.greenest(above_track), rest.greenest(above_track) + 40);
  const Picture on_light = shot("home-master-on-light");
  const Picture rest_light = shot("home-last-game-light");
  EXPECT_GT(on_light.greenest(title_area), rest_light.greenest(title_area) + 40);

  const Picture off = shot("home-master-off");
  const Rgb left = off.at(22, 125), right = off.at(352, 125);
  EXPECT_LT(right.r + right.g + right.b, left.r + left.g + left.b - 3) << left.text() << " " << right.text();
  auto knob = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; };
  EXPECT_GT(off.count({270, 90, 320, 150}, knob), 200);
  EXPECT_EQ(off.count({320, 90, 364, 150}, knob), 0);
}

}  // namespace
}  // namespace vorflux::testing

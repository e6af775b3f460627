// The whole page driven by the keyboard on a headless context: Tab reaches
// every control in reading order, also the cards out of view, and Space
// and Enter act as clicks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/game_type_picker.hpp"
#include "ui/game_type_view.hpp"
#include "ui/headless.hpp"
#include "ui/home_page.hpp"
#include "ui/scroll_page.hpp"
#include "ui/settings.hpp"
#include "ui/tweak_section.hpp"
#include "ui/ui_rig.hpp"

namespace vorflux {
namespace {

using namespace toolkit;
using testing::PageHeadless;
using testing::UiRig;

constexpr int kTab = 9, kEnter = 13, kSpace = 32;

Catalog catalog_with_sources() {
  Catalog c = testing::test_catalog();
  for (Tweak& t : c.tweak)
    if (t.id == "game_mode_on") t.sources = {"https://example.org/a", "https://example.org/b"};
  return c;
}

struct KeyboardPage {
  KeyboardPage() {
    {
      auto c = rig.ui.config->lock();
      c->show_all_settings = true;
    }
    rig.ui.expanded_tweaks.insert("game_mode_on");
    {
      auto s = rig.ui.runtime_state->lock();
      s->current_game = RunningGame{};
      s->current_game->name = "Game";
      s->current_game->exe_path = "C:\\Games\\game.exe";
      s->current_game->optimizations = {{"keep_awake", "Keep awake", std::nullopt, std::nullopt, false}};
    }
    frame();
  }
  void frame() {
    h.frame([&](Ui& ui) { scroll_page(ui, rig.ui, true); });
  }
  void press(int key, bool shift = false) {
    h.key(key, true, shift);
    frame();
    h.key(key, false);
    frame();
  }
  uint32_t focused() const { return h.ctx.focused() ? h.ctx.focused()->value : 0; }

  UiRig rig{catalog_with_sources()};
  PageHeadless h;
};

uint32_t id(std::string_view a) { return Id::make(a).value; }
uint32_t id(std::string_view a, std::string_view b) { return Id::make(a).with(b).value; }

TEST(KeyboardPage, TabReachesEveryControlInReadingOrder) {
  KeyboardPage p;
  std::vector<uint32_t> seen;
  for (int i = 0; i < 200; ++i) {
    p.press(kTab);
    if (!seen.empty() && p.focused() == seen.front()) break;  // wrapped
    seen.push_back(p.focused());
  }
  ASSERT_GT(seen.size(), 10u);
  auto at = [&](uint32_t want) -> long {
    auto it = std::find(seen.begin(), seen.end(), want);
    return it == seen.end() ? -1 : it - seen.begin();
  };
  // Header left to right, then the body, the footer last.
  EXPECT_EQ(at(id("theme-button")), 0);
  EXPECT_EQ(at(id("settings-button")), 1);
  EXPECT_EQ(at(id("game-optimization-switch")), 2);
  EXPECT_EQ(at(id(kGameTypeMenu, "pill")), 3);
  EXPECT_EQ(at(id(kGeneralSection, "toggle")), 4);
  EXPECT_EQ(at(Id::make("primary").with("Optimize").value), 5);
  EXPECT_GT(at(id("all-settings")), 5);
  EXPECT_EQ(at(Id::make("secondary").with("Restore all").value), static_cast<long>(seen.size()) - 1);
  // Each card: its title, then its switch (unless unavailable), then its
  // links; cards in catalog order, the last ones far below the view.
  for (const Tweak& t : p.rig.ui.engine.catalog.tweak) {
    SCOPED_TRACE(t.id);
    const long title = at(id("tweak", t.id));
    ASSERT_GT(title, 0);
    const long sw = at(id("switch", t.id));
    if (sw >= 0) {
      EXPECT_EQ(sw, title + 1);
    }
    long end = sw >= 0 ? sw : title;
    for (std::size_t i = 0; i < t.sources.size(); ++i)
      EXPECT_EQ(at(Id::make("source").with(t.id).with(uint64_t{i}).value), ++end);
    EXPECT_NE(t.sources.empty(), t.id == "game_mode_on");
  }
  // No control is visited twice.
  std::vector<uint32_t> sorted = seen;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

TEST(KeyboardPage, SpaceAndEnterActAsClicks) {
  KeyboardPage p;
  auto focus_on = [&](uint32_t want) {
    for (int i = 0; i < 200 && p.focused() != want; ++i) p.press(kTab);
    ASSERT_EQ(p.focused(), want);
  };
  // A tweak's switch flips it and stores the override.
  focus_on(id("switch", "hags_on"));
  EXPECT_TRUE(p.rig.config().overrides.empty());
  p.press(kSpace);
  EXPECT_TRUE(p.rig.config().overrides.contains("hags_on"));
  // A card's title opens it.
  focus_on(id("tweak", "hags_on"));
  p.press(kEnter);
  EXPECT_TRUE(p.rig.ui.expanded_tweaks.contains("hags_on"));
  // The "All settings" header closes the list.
  focus_on(id("all-settings"));
  p.press(kEnter);
  EXPECT_FALSE(p.rig.config().show_all_settings);
  // The master switch pauses.
  focus_on(id("game-optimization-switch"));
  p.press(kSpace);
  EXPECT_TRUE(p.rig.config().paused);
  // The game type pill opens its menu with the focus on its first entry.
  focus_on(id(kGameTypeMenu, "pill"));
  p.press(kEnter);
  EXPECT_TRUE(p.h.ctx.is_popup_open(Id::make(kGameTypeMenu)));
  EXPECT_EQ(p.focused(), Id::make(kGameTypeMenu).with(genre_label(kGenreOrder[0])).value);
}

}  // namespace
}  // namespace vorflux

// The whole page driven by the keyboard on a headless context: Tab reaches
// every control in reading order, also the cards out of view, and Space
// and Enter act as clicks.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "ui/game_type_picker.hpp"
#include "ui/game_type_view.hpp"
#include "ui/headless.hpp"
#include "ui/home_page.hpp"
#include "ui/optimization_list.hpp"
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
  ImDrawData* frame() {
    return h.frame([&](Ui& ui) { scroll_page(ui, rig.ui, first_run_card); });
  }
  void press(int key, bool shift = false) {
    h.key(key, true, shift);
    frame();
    h.key(key, false);
    frame();
  }
  uint32_t focused() const { return h.ctx.focused() ? h.ctx.focused()->value : 0; }
  // Every control Tab visits from here, once round.
  std::vector<uint32_t> tab_round() {
    std::vector<uint32_t> seen;
    for (int i = 0; i < 200; ++i) {
      press(kTab);
      if (!seen.empty() && focused() == seen.front()) break;  // wrapped
      seen.push_back(focused());
    }
    return seen;
  }
  void focus_on(uint32_t want) {
    for (int i = 0; i < 200 && focused() != want; ++i) press(kTab);
    ASSERT_EQ(focused(), want);
  }
  // The page's scroll region.
  ImGuiWindow* scroll_window() const {
    ImGui::SetCurrentContext(h.ctx.imgui());
    char name[64];
    std::snprintf(name, sizeof name, "##vorflux_root/%08X", Id::make("page-scroll").value);
    return ImGui::FindWindowByName(name);
  }

  UiRig rig{catalog_with_sources()};
  PageHeadless h;
  bool first_run_card = true;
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


TEST(KeyboardPage, OptimizationRowsWithAHoverTextTakeTheFocusAndShowIt) {
  KeyboardPage p;
  const std::vector<Optimization> items = {
      {"plain", "Plain", std::nullopt, std::nullopt, true},
      {"skipped", "Skipped one", std::string("Needs a newer Windows version"), std::nullopt, true},
      {"noted", "With a note", std::nullopt, std::string("3 apps lowered"), false},
      {"skipped_general", "Skipped general", std::string("Desktop PCs only"), std::nullopt, false},
  };
  p.rig.ui.runtime_state->lock()->current_game->optimizations = items;
  p.h.ctx.set_section_open(Id::make(kGeneralSection), true);
  p.frame();
  const std::vector<uint32_t> seen = p.tab_round();
  auto at = [&](const Optimization& o) -> long {
    auto it = std::find(seen.begin(), seen.end(), optimization_row_id(o).value);
    return it == seen.end() ? -1 : it - seen.begin();
  };
  const long pill = std::find(seen.begin(), seen.end(), id(kGameTypeMenu, "pill")) - seen.begin();
  const long toggle = std::find(seen.begin(), seen.end(), id(kGeneralSection, "toggle")) - seen.begin();
  EXPECT_EQ(at(items[0]), -1);  // nothing to show: no focus
  EXPECT_EQ(at(items[1]), pill + 1);
  EXPECT_EQ(toggle, pill + 2);
  EXPECT_EQ(at(items[2]), toggle + 1);
  EXPECT_EQ(at(items[3]), toggle + 2);

  // Focused, the skipped row shows its reason below it.
  const Id row = optimization_row_id(items[1]);
  p.focus_on(row.value);
  p.frame();
  EXPECT_TRUE(p.h.ctx.remembered_size(row.with("tooltip")));
  ImGui::SetCurrentContext(p.h.ctx.imgui());
  const ImGuiWindow* tip = ImGui::FindWindowByName("##vf_tooltip");
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(tip->Active || tip->WasActive);
  // Space on it changes nothing.
  const Config before = p.rig.config();
  p.press(kSpace);
  EXPECT_EQ(p.focused(), row.value);
  EXPECT_EQ(p.rig.config().overrides, before.overrides);
  EXPECT_EQ(p.rig.config().paused, before.paused);
}

TEST(KeyboardPage, TheMasterSwitchBringsItsWholeCardIn) {
  KeyboardPage p;
  const std::string last = p.rig.ui.engine.catalog.tweak.back().id;
  p.focus_on(id("switch", last));  // far below: the page scrolls down
  p.frame();
  ASSERT_NE(p.scroll_window(), nullptr);
  ASSERT_GT(p.scroll_window()->Scroll.y, 100);
  p.focus_on(id("game-optimization-switch"));  // round past the footer and the header
  p.frame();
  // The card stands at the top of the page: all of it shows only from there.
  EXPECT_EQ(p.scroll_window()->Scroll.y, 0);
}

TEST(KeyboardPage, TheAllSettingsMarkIsWholeAndClearOfItsTexts) {
  for (bool bar : {false, true}) {
    SCOPED_TRACE(bar ? "scroll bar shown" : "no scroll bar");
    KeyboardPage p;
    p.rig.ui.config->lock()->show_all_settings = false;
    p.first_run_card = bar;  // without the card the page is short enough for no bar
    p.frame();
    p.focus_on(id("all-settings"));
    p.frame();
    const ImGuiWindow* w = p.scroll_window();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->ScrollbarY, bar);
    const Rect clip{{w->InnerClipRect.Min.x, w->InnerClipRect.Min.y}, {w->InnerClipRect.Max.x, w->InnerClipRect.Max.y}};
    ImDrawData* d = p.frame();
    const Color32 mark = p.h.ctx.style().visuals.selection.stroke.color;
    // The row spans the region's content: its mark's ends lie beside it.
    const auto left = testing::drawn_extent(d, mark, {{clip.min.x - 16, clip.min.y}, {clip.min.x, clip.max.y}});
    const auto right = testing::drawn_extent(d, mark, {{clip.max.x, clip.min.y}, {clip.max.x + 24, clip.max.y}});
    ASSERT_TRUE(left.found && right.found);
    EXPECT_FALSE(left.cut);
    EXPECT_FALSE(right.cut);
    // Clear of the texts at either end (they reach the content's edges).
    EXPECT_LE(left.bounds.min.x, clip.min.x - 7);
    EXPECT_GE(right.bounds.max.x, clip.max.x + 7);
  }
}

}  // namespace
}  // namespace vorflux

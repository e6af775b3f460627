// The page's views and controls: state chips, summaries, badges and counts
// as tables; the controls' click rules, the settings popup and the disabled
// scope on a headless context.
#include <gtest/gtest.h>

#include "catalog/debug_text.hpp"
#include "ui/actions.hpp"
#include "ui/controls.hpp"
#include "ui/headless.hpp"
#include "ui/page_body.hpp"
#include "ui/page_inputs.hpp"
#include "ui/settings.hpp"
#include "ui/tweak_section.hpp"
#include "ui/ui_rig.hpp"

namespace vorflux {
namespace {

using namespace toolkit;
using testing::PageHeadless;
using testing::UiRig;
namespace ts = tweak_states;

Tweak tweak_with(Scope scope, std::vector<Genre> genres = {}) {
  Tweak t = testing::make_tweak("t", scope, {});
  t.genres = std::move(genres);
  return t;
}

TEST(TweakChip, TextAndRolePerState) {
  const Tweak persistent = tweak_with(Scope::persistent);
  const Tweak gaming = tweak_with(Scope::session);
  const Tweak profile = tweak_with(Scope::session, {Genre::shooter});
  struct Case {
    TweakState state;
    const Tweak* tweak;
    bool enabled;
    ChipView want;
  };
  const Case cases[] = {
      {ts::Applied{}, &persistent, false, {"Applied", ChipRole::ok_text}},
      {ts::Applied{}, &persistent, true, {"Applied", ChipRole::ok_text}},
      {ts::AlreadySet{}, &persistent, false, {"Already set on this PC", ChipRole::ok_text}},
      {ts::NotApplied{}, &persistent, true, {"Not applied yet", ChipRole::warn_text}},
      {ts::NotApplied{}, &persistent, false, {"Off", ChipRole::text_muted}},
      {ts::ChangedOutside{}, &persistent, false, {"Changed by another app", ChipRole::warn_text}},
      {ts::Session{}, &gaming, false, {"Off", ChipRole::text_muted}},
      {ts::Session{}, &gaming, true, {"On while gaming", ChipRole::ok_text}},
      {ts::Session{}, &profile, true, {"On for matching games", ChipRole::ok_text}},
      {ts::Unavailable{"Desktop PCs only"}, &persistent, true, {"Desktop PCs only", ChipRole::text_muted}},
  };
  for (const Case& c : cases) EXPECT_EQ(status_chip_view(c.state, *c.tweak, c.enabled), c.want) << c.want.text;
  EXPECT_EQ(genre_label(Genre::open_world), "Open world & RPG");
  EXPECT_EQ(genre_label(Genre::casual), "Casual & indie");
}

TEST(TweakChip, SummaryTextRoleAndBar) {
  EXPECT_EQ(summary_role({3, 5}), ChipRole::warn_text);
  EXPECT_FLOAT_EQ(summary_bar_fill({3, 5}), 26.4f);
  EXPECT_EQ(summary_role({5, 5}), ChipRole::ok_text);
  EXPECT_FLOAT_EQ(summary_bar_fill({5, 5}), 44);
  EXPECT_FLOAT_EQ(summary_bar_fill({0, 5}), 0);
}

TEST(PageInputs, PersistentSummary) {
  UiRig rig;
  const std::vector<Tweak>& tweaks = rig.ui.engine.catalog.tweak;
  Config c = default_config();
  // Nothing in place yet: 0 of the 4 enabled persistent tweaks.
  EXPECT_EQ(persistent_summary(rig.ui, tweaks, c), (PersistentSummary{0, 4}));
  c.paused = true;
  EXPECT_EQ(persistent_summary(rig.ui, tweaks, c), std::nullopt);
  c.paused = false;
  c.preset = "none";
  EXPECT_EQ(persistent_summary(rig.ui, tweaks, c), std::nullopt);  // not "0 of 0"
  EXPECT_EQ(persistent_summary(rig.ui, {}, default_config()), std::nullopt);

  // Unavailable counts as in place, ChangedOutside does not.
  ASSERT_TRUE(apply_tweak(rig.ui.engine, "game_mode_on"));
  rig.ops->put_reg(testing::kGameBar, "AutoGameModeEnabled", RegDword{0});
  rig.ops->info.build = 19045;  // windowed_flip_model needs 22000
  c = default_config();
  c.overrides = {{"power_high_performance", false}, {"core_parking_off", false}};
  rig.ui.status_cache.built.reset();
  EXPECT_EQ(persistent_summary(rig.ui, tweaks, c), (PersistentSummary{1, 2}));
}

TEST(PageBody, BadgeAndCounts) {
  Config c = default_config();
  EXPECT_EQ(preset_badge(c), std::nullopt);
  c.overrides["x"] = true;
  EXPECT_EQ(preset_badge(c), (PresetBadge{"Customized", PresetBadge::Role::customized}));
  c.preset = "none";
  EXPECT_EQ(preset_badge(c), (PresetBadge{"Off", PresetBadge::Role::off}));  // wins over overrides

  const std::vector<Tweak> tweaks = testing::test_catalog().tweak;
  Config d = default_config();
  EXPECT_EQ(first_run_count(tweaks, d), 4u);
  d.paused = true;
  EXPECT_EQ(first_run_count(tweaks, d), 0u);
  EXPECT_EQ(enabled_count(tweaks, d), enabled_count(tweaks, default_config()));  // ignores paused
}

TEST(Controls, PrimaryButtonHoverLook) {
  EXPECT_FLOAT_EQ(primary_look(0).halo_alpha, 0.30f);
  EXPECT_EQ(primary_look(0).light, 0);
  EXPECT_FLOAT_EQ(primary_look(1).halo_alpha, 0.55f);
  EXPECT_EQ(primary_look(1).light, 28);
}

TEST(Controls, ButtonSizes) {
  PageHeadless h;
  h.frame([&](Ui& ui) {
    EXPECT_EQ(primary_button(ui, "").rect.size(), (Vec2{30, 34}));
    EXPECT_EQ(secondary_button(ui, "").rect.size(), (Vec2{28, 34}));
  });
}

// The choice reports a click only on an option other than the current one.
TEST(Controls, ChoiceReturnsOnlyAnotherOption) {
  PageHeadless h;
  const std::vector<ChoiceOption> options = {{"a", "A", "first"}, {"b", "B", "second"}, {"c", "C", "third"}};
  std::string current = "b";
  std::vector<std::string> picks;
  auto draw = [&](Ui& ui) {
    if (auto id = choice_control(ui, options, current)) picks.push_back(*id);
  };
  const float s = (380.0f - 6) / 3;
  auto centre = [&](int i) { return Vec2{3 + (static_cast<float>(i) + 0.5f) * s, 18}; };
  h.click(centre(1), draw);
  EXPECT_TRUE(picks.empty());
  h.click(centre(2), draw);
  EXPECT_EQ(picks, std::vector<std::string>{"c"});
  current = "gone";  // matches nothing: every option can be picked
  h.click(centre(1), draw);
  EXPECT_EQ(picks, (std::vector<std::string>{"c", "b"}));
  // No options: only the background, never a pick.
  h.click(centre(1), [&](Ui& ui) { EXPECT_FALSE(choice_control(ui, {}, "")); });
}

// The box is drawn with the old value in the frame of the click; the value
// flips when the control returns and the next frame shows it.
TEST(Controls, CheckBoxFlipsAfterItsBoxIsDrawn) {
  PageHeadless h;
  bool value = false;
  Response last;
  auto draw = [&](Ui& ui) { last = labelled_check_box(ui, value, "Start with Windows"); };
  h.frame(draw);
  const Rect box = Rect::from_min_size(last.rect.min + Vec2{0, (last.rect.height() - 16) / 2}, {16, 16});
  const Color32 accent{61, 220, 151, 255};  // no "mint" texture here: plain accent
  h.pointer(box.center(), true);
  h.frame(draw);
  h.pointer(box.center(), false);
  ImDrawData* click_frame = h.frame(draw);
  EXPECT_TRUE(last.clicked);
  EXPECT_TRUE(value);
  EXPECT_FALSE(PageHeadless::drew_color_in(click_frame, box, accent));
  EXPECT_TRUE(PageHeadless::drew_color_in(h.frame(draw), box, accent));
  // A click on the label counts as well.
  h.click({last.rect.max.x - 4, last.rect.center().y}, draw);
  EXPECT_FALSE(value);
}

TEST(Controls, SwitchFlipsOnlyWhenEnabled) {
  PageHeadless h;
  for (bool enabled : {true, false}) {
    bool value = false;
    Response r;
    auto draw = [&](Ui& ui) {
      ui.add_enabled_ui(enabled, [&](Ui& s) { r = toggle_switch(s, Id::make("sw"), value); });
    };
    h.frame(draw);
    EXPECT_EQ(r.rect.size(), (Vec2{38, 22}));
    h.click(r.rect.center(), draw);
    EXPECT_EQ(value, enabled);
  }
}

// A click on a control inside the popup takes effect and closes the popup.
TEST(SettingsPopup, ClickInsideTakesEffectAndCloses) {
  UiRig rig;
  PageHeadless h;
  auto draw = [&](Ui& ui) {
    ui.horizontal([&](Ui& row) { row.with_layout(Layout::right_to_left(), [&](Ui& rtl) { draw_settings(rtl, rig.ui); }); });
  };
  const Id popup = Id::make(kSettingsPopup);
  auto button = h.find_hand(380 - 14, 0, 40, draw);
  ASSERT_TRUE(button);
  h.click(*button, draw);
  ASSERT_TRUE(h.ctx.is_popup_open(popup));
  auto first_box = h.find_hand(160, button->y + 10, button->y + 120, draw);
  ASSERT_TRUE(first_box);  // "Keep running in the tray when closed"
  ASSERT_TRUE(h.ctx.is_popup_open(popup));
  h.click(*first_box, draw);
  EXPECT_FALSE(rig.config().close_to_tray);
  EXPECT_FALSE(load_config(rig.dir.path())->close_to_tray);
  EXPECT_FALSE(h.ctx.is_popup_open(popup));

  // "Keep window on top" changes the window level at once.
  h.click(*button, draw);
  ASSERT_TRUE(h.ctx.is_popup_open(popup));
  auto third = h.find_hand(first_box->x, first_box->y + 50, first_box->y + 70, draw);
  ASSERT_TRUE(third);
  (void)h.ctx.take_commands();
  h.click(*third, draw);
  EXPECT_TRUE(rig.config().always_on_top);
  EXPECT_FALSE(rig.config().start_with_windows);  // the second box was not hit
  const std::vector<WindowCommand> level{WindowCommand::AlwaysOnTop};
  EXPECT_EQ(h.ctx.take_commands(), level);
  EXPECT_FALSE(h.ctx.is_popup_open(popup));
}

TEST(SettingsPopup, ThemeChoiceAndButton) {
  EXPECT_EQ(theme_choice_of("Dark"), "system");
  EXPECT_EQ(theme_choice_of("light"), "light");
  UiRig rig;
  PageHeadless h;
  set_theme(rig.ui, "light", h.ctx);
  EXPECT_EQ(h.ctx.theme_preference(), ThemePreference::Light);
  EXPECT_EQ(load_config(rig.dir.path())->theme, "light");
  set_theme(rig.ui, "Dark", h.ctx);
  EXPECT_EQ(h.ctx.theme_preference(), ThemePreference::System);
  EXPECT_EQ(rig.config().theme, "Dark");  // kept as given
}

}  // namespace
}  // namespace vorflux

namespace vorflux {
namespace {

// While paused the preset row and "All settings" ignore the pointer: no
// hand shows over them and no click there changes anything.
TEST(PageBodyPaused, SettingsBlockIgnoresThePointer) {
  for (bool paused : {false, true}) {
    UiRig rig;
    {
      auto c = rig.ui.config->lock();
      c->first_run_done = true;
      c->show_all_settings = true;
      c->paused = paused;
    }
    PageHeadless h({380, 1800});
    auto draw = [&](Ui& ui) {
      PageInputs in = make_page_inputs(rig.ui, ui.available_width(), false);
      draw_page_body(ui, in);
    };
    // Below the optimization and home cards.
    int hands = 0;
    for (float y = 160; y < 1800; y += 6) {
      h.pointer({350, y}, false);
      h.frame(draw);
      hands += h.hand();
    }
    if (!paused) {
      EXPECT_GT(hands, 10);
      continue;
    }
    EXPECT_EQ(hands, 0);
    const Config before = rig.config();
    for (float y = 160; y < 1800; y += 12)
      for (float x : {40.0f, 200.0f, 350.0f}) h.click({x, y}, draw);
    EXPECT_EQ(rig.config(), before);
    EXPECT_TRUE(rig.ui.expanded_tweaks.empty());
    EXPECT_TRUE(rig.ui.engine.journal.empty());
  }
}

}  // namespace
}  // namespace vorflux

namespace vorflux {
namespace {

// The title, the state line and the chevron beside the switch open and
// close a card, with the same hover look and hand; the switch flips the
// tweak instead.
TEST(TweakCard, ClickTargets) {
  UiRig rig;
  PageHeadless h;
  const Tweak hags = [&] {
    for (const Tweak& t : rig.ui.engine.catalog.tweak)
      if (t.id == "hags_on") return clone_tweak(t);
    throw std::runtime_error("no tweak");
  }();
  auto draw = [&](Ui& ui) { draw_tweak_section(rig.ui, ui, "System", "Sub", {clone_tweak(hags)}, std::nullopt); };
  const float switch_x = 380 - 10 - 1 - 19, marker_x = 380 - 10 - 1 - 52;
  const auto title = h.find_hand(40, 0, 200, draw);
  const auto sw = h.find_hand(switch_x, 0, 200, draw);
  ASSERT_TRUE(title && sw);
  const float middle = sw->y + 8;  // of the switch and the chevron
  struct Target {
    const char* name;
    Vec2 at;
    bool opens;
  };
  const Target targets[] = {
      {"title", {title->x, title->y + 4}, true},
      {"chevron", {marker_x, middle}, true},
      {"left of the chevron", {marker_x - 10, middle}, true},
      {"switch", {switch_x, middle}, false},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(t.name);
    h.pointer(t.at, false);
    h.frame(draw);
    ImDrawData* d = h.frame(draw);
    EXPECT_TRUE(h.hand());
    EXPECT_EQ(PageHeadless::drew_color_in(d, {{0, 0}, {380, 660}}, kDarkPalette.card_hover), t.opens);
    h.click(t.at, draw);
    EXPECT_EQ(rig.ui.expanded_tweaks.contains("hags_on"), t.opens);
    h.click(t.at, draw);
    EXPECT_FALSE(rig.ui.expanded_tweaks.contains("hags_on"));
  }
  // The switch was clicked twice: on, then back to the preset's choice.
  EXPECT_TRUE(rig.config().overrides.empty());
  h.click({switch_x, middle}, draw);
  EXPECT_EQ(rig.config().overrides, (std::map<std::string, bool>{{"hags_on", true}}));
  EXPECT_EQ(tweak_state(rig.ui.engine, "hags_on"), TweakState{ts::Applied{}});
}

TEST(TweakSections, Membership) {
  std::vector<Tweak> all = testing::test_catalog().tweak;
  auto ids = [](const std::vector<Tweak>& v) {
    std::vector<std::string> out;
    for (const Tweak& t : v) out.push_back(t.id);
    return out;
  };
  const auto system = ids(section_members(all, TweakSection::system));
  const auto gaming = ids(section_members(all, TweakSection::while_gaming));
  const auto profiles = ids(section_members(all, TweakSection::game_profiles));
  EXPECT_EQ(system.size(), 6u);
  EXPECT_EQ(std::count(gaming.begin(), gaming.end(), "shooter_mouse_accel_off"), 0);
  EXPECT_EQ(profiles, (std::vector<std::string>{"shooter_mouse_accel_off", "competitive_priority_high", "standby_purge"}));
  // No session tweak without genres: no "While gaming" section at all.
  std::erase_if(all, [](const Tweak& t) { return t.scope == Scope::session && t.genres.empty(); });
  EXPECT_TRUE(section_members(all, TweakSection::while_gaming).empty());
  PageHeadless h;
  UiRig rig;
  h.frame([&](Ui& ui) {
    const float before = ui.cursor().min.y;
    draw_tweak_section(rig.ui, ui, "While gaming", "x", {}, std::nullopt);
    EXPECT_EQ(ui.cursor().min.y, before);  // no title, no space
  });
}

}  // namespace
}  // namespace vorflux

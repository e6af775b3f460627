// The window-creation step: the handover taken once, the threads in their
// order and their fatal texts, fonts, schemes, theme and textures.
#include "app/create_app.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "window_rig.hpp"

namespace vorflux {
namespace {

using testing::FatalCalled;
using toolkit::Theme;

// Every call to create builds a new CreationContext over the same headless context and passes a
// clone of the inputs. The clones share the records behind in, so what one call takes out of the
// handover is gone for the next, and the test can look at in afterwards to see what create_app
// did.
struct Rig {
  Result<std::unique_ptr<AppState>> create(const AppInputs& in) {
    toolkit::CreationContext cc{ui.ctx, ui.ctx.repaint_handle()};
    return create_app(cc, clone_app_inputs(in), platform);
  }
  testing::TempDir dir{"create"};
  testing::ThreadRecorder threads;
  // Must come after threads: the tray and start hooks made here capture the recorder's address,
  // and members are built in declaration order.
  AppPlatform platform = threads.platform();
  testing::HeadlessUi ui;
};

TEST(CreateApp, TakesTheHandoverOnce) {
  Rig rig;
  AppInputs in = testing::make_inputs(rig.dir.path());
  auto first = rig.create(in);
  ASSERT_TRUE(first) << first.error();
  // The installed-game scan is the thread with the empty name, and it starts before the watcher
  // and the tray.
  EXPECT_EQ(rig.threads.started, (std::vector<std::string>{"", "watcher", "tray"}));
  auto second = rig.create(in);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "the window was already created once");
  // Six words of 3+6+3+7+7+4 letters and five spaces make 35 bytes.
  EXPECT_EQ(second.error().size(), 35u);
  EXPECT_EQ(rig.threads.started.size(), 3u) << "nothing started the second time";
  // The watcher is a real thread held in the slot, so it is told to stop and joined before the rig
  // and the inputs are destroyed.
  testing::stop_watcher(**first, in.watcher_slot);
}

TEST(CreateApp, BuildsTheApplicationObject) {
  Rig rig;
  // The recorder's own scan returns no games, so the wait for installed_games below would run to
  // its limit without this one-game scan.
  rig.platform.scan = [] { return std::vector<LibraryGame>(1); };
  AppInputs in = testing::make_inputs(rig.dir.path());
  auto app = rig.create(in);
  ASSERT_TRUE(app) << app.error();
  AppState& a = **app;
  EXPECT_EQ(a.data_folder, rig.dir.path());
  // The application must hold the caller's own records: the scan's result is read back further
  // down through in.runtime_state.
  EXPECT_EQ(a.config, in.config);
  EXPECT_EQ(a.runtime_state, in.runtime_state);
  EXPECT_EQ(a.per_game, in.per_game);
  EXPECT_FALSE(a.notice);
  EXPECT_FALSE(a.status_cache.built);
  EXPECT_EQ(a.last_revision, 0u);
  EXPECT_FALSE(a.quitting);
  EXPECT_TRUE(a.first_run_start_with_windows);
  // Frame logic stores 0 for no game and 1 for a game, so starting at 2 makes the first frame
  // count as a change and tell the tray.
  EXPECT_EQ(a.tray_game_shown, 2);
  EXPECT_EQ(a.engine.catalog.tweak.size(), in.tweaks.size());
  EXPECT_FALSE(a.known_games.game.empty());
  // The handover's content has moved out, and the watcher thread made from it now sits in the
  // slot.
  EXPECT_FALSE(in.handover->lock()->has_value());
  ASSERT_TRUE(in.watcher_slot->lock()->has_value());

  EXPECT_EQ(rig.ui.ctx.texture("logo"), a.logo);
  EXPECT_EQ(a.logo.size, (toolkit::Vec2{64, 64}));
  EXPECT_EQ(rig.ui.ctx.texture("mint"), a.mint);
  EXPECT_EQ(a.mint.size, (toolkit::Vec2{2, 2}));
  ASSERT_TRUE(mint_texture());

  // The tray thread got the window's cell.
  for (int i = 0; i < 500 && rig.threads.tray_runs == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // The fake tray stores this value before it raises tray_runs, so a nonzero count means the cell
  // is already set. The wait gives up after 500 rounds of 2 ms.
  EXPECT_EQ(a.tray_window_cell->load(), 0x7a7u);
  // The scan publishes its games.
  for (int i = 0; i < 500 && in.runtime_state->lock()->installed_games.empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(in.runtime_state->lock()->installed_games.size(), 1u);
  EXPECT_GE(rig.ui.ctx.scheduler()->requests(), 1u);
  testing::stop_watcher(a, in.watcher_slot);
}

TEST(CreateApp, ThreadsThatCannotStartAreFatal) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "start installed-game scan"}, {"watcher", "start watcher"}, {"tray", "start tray"}};
  std::set<std::uint_least32_t> lines;
  for (auto [name, text] : cases) {
    Rig rig;
    rig.threads.refuse = name;
    AppInputs in = testing::make_inputs(rig.dir.path());
    try {
      auto app = rig.create(in);
      ADD_FAILURE() << "no fatal failure for " << name;
    } catch (const FatalCalled& f) {
      EXPECT_EQ(f.text, text);
      // The place is where that thread was started, not the reporter's own.
      EXPECT_TRUE(std::string_view(f.where.file_name()).ends_with("create_app.cpp")) << f.where.file_name();
      EXPECT_NE(std::string_view(f.where.function_name()).find("create_app"), std::string_view::npos)
          << f.where.function_name();
      lines.insert(f.where.line());
    }
    if (auto t = std::exchange(*in.watcher_slot->lock(), std::nullopt); t) {
      // The tray failed after the watcher started; its channel closes with the handover's sender gone.
      t->thread.join();
    }
  }
  EXPECT_EQ(lines.size(), 3u) << "each thread's own call";
}

TEST(CreateApp, ThemeSettingPicksThePreference) {
  const std::pair<const char*, toolkit::ThemePreference> cases[] = {
      {"dark", toolkit::ThemePreference::Dark},
      {"light", toolkit::ThemePreference::Light},
      {"system", toolkit::ThemePreference::System},
      {"sepia", toolkit::ThemePreference::System},
  };
  for (auto [theme, pref] : cases) {
    Rig rig;
    Config c = default_config();
    // Set before make_inputs, which moves the config into its shared record. A name outside dark,
    // light and system, such as sepia, falls back to System.
    c.theme = theme;
    AppInputs in = testing::make_inputs(rig.dir.path(), c);
    auto app = rig.create(in);
    ASSERT_TRUE(app);
    EXPECT_EQ(rig.ui.ctx.theme_preference(), pref) << theme;
    testing::stop_watcher(**app, in.watcher_slot);
  }
}

TEST(CreateApp, FontsAndSchemes) {
  Rig rig;
  AppInputs in = testing::make_inputs(rig.dir.path());
  auto app = rig.create(in);
  ASSERT_TRUE(app);
  const toolkit::FontDefinitions& defs = rig.ui.ctx.fonts().definitions();
  using toolkit::FontFamily;
  // The lists are compared in order, so inter has to stand before default. Monospace keeps default
  // alone.
  EXPECT_EQ(defs.families.at(FontFamily::proportional()), (std::vector<std::string>{"inter", "default"}));
  EXPECT_EQ(defs.families.at(FontFamily::named("semibold")), (std::vector<std::string>{"inter-semibold", "default"}));
  EXPECT_EQ(defs.families.at(FontFamily::named("heavy")), (std::vector<std::string>{"inter-heavy", "default"}));
  EXPECT_EQ(defs.families.at(FontFamily::monospace()), (std::vector<std::string>{"default"}));

  // Both styles are read whatever the theme preference is, so create_app has to fill in the dark
  // and the light one.
  const toolkit::Style& dark = rig.ui.ctx.style_of(Theme::Dark);
  const toolkit::Style& light = rig.ui.ctx.style_of(Theme::Light);
  EXPECT_EQ(dark.visuals.widgets.hovered.bg_stroke.color, (toolkit::Color32{19, 69, 47, 80}));
  EXPECT_EQ(light.visuals.widgets.hovered.bg_stroke.color, (toolkit::Color32{11, 67, 43, 90}));
  EXPECT_EQ(dark.visuals.widgets.noninteractive.fg_stroke.color, (toolkit::Color32{236, 241, 245, 255}));
  EXPECT_EQ(light.visuals.panel_fill, (toolkit::Color32{242, 245, 244, 255}));
  EXPECT_EQ(dark.visuals.window_shadow.color, (toolkit::Color32{0, 0, 0, 120}));
  EXPECT_EQ(dark.visuals.widgets.active.corner_radius, toolkit::CornerRadius::same(8));
  EXPECT_FALSE(dark.visuals.override_text_color);
  for (const toolkit::Style* s : {&dark, &light}) {
    EXPECT_EQ(s->spacing.item_spacing, (toolkit::Vec2{6, 4}));
    EXPECT_EQ(s->font(toolkit::TextStyle::Body).size, 13);
  }
  testing::stop_watcher(**app, in.watcher_slot);
}

}  // namespace
}  // namespace vorflux

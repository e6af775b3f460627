// The window's fonts are baked once at start: every size the pages draw is
// among the sizes the application declares, so the first frame of each
// page state finds its text baked and asks for no second bake.
#include <gtest/gtest.h>

#include <string>

#include "app/create_app.hpp"
#include "app/draw_app.hpp"
#include "app/visual_schemes.hpp"
#include "catalog/catalog.hpp"
#include "support/fake_ops.hpp"
#include "support/headless_ui.hpp"
#include "support/temp_dir.hpp"
#include "ui/game_type_picker.hpp"
#include "ui/home_fixtures.hpp"
#include "ui/home_page.hpp"
#include "ui/settings.hpp"
#include "ui/text_styles.hpp"

namespace vorflux {
namespace {

using namespace toolkit;

// Pairs a page state with the steps that bring it about, then draws one frame of each and reads
// the font counters to prove that one bake covered all its text. The three hooks run at different
// points: `config` edits the default settings before they are wrapped in a record, `state` edits
// the assembled application, and `ui` acts on the context just before the frame. A hook left as
// `{}` is an empty std::function, which the test checks for and skips.
struct PageState {
  const char* name;
  Theme theme;
  std::function<void(Config&)> config;
  std::function<void(AppState&)> state;
  std::function<void(Context&)> ui;
};

// Joins the ids into one line for a failure message; an empty list gives an empty string.
std::string names(const std::vector<FontId>& ids) {
  std::string s;
  for (const FontId& id : ids) s += "{" + std::to_string(id.size) + ", \"" + id.family.name + "\"} ";
  return s;
}

// Every state gets its own application and its own context, so a size baked for one state cannot
// hide that it is missing in another.
TEST(FirstBake, EveryPageStateFindsItsSizesBaked) {
  auto done = [](Config& c) { c.first_run_done = true; };
  auto all = [](Config& c) {
    c.first_run_done = true;
    c.show_all_settings = true;
  };
  const PageState states[] = {
      {"first run", Theme::Dark, {}, {}, {}},
      {"home", Theme::Dark, done, {}, {}},
      {"all settings, light", Theme::Light, all, {}, {}},
      {"tweak card open", Theme::Dark, all, [](AppState& a) { a.expanded_tweaks.insert("power_high_performance"); }, {}},
      {"paused", Theme::Dark, [](Config& c) { c.first_run_done = c.paused = true; }, {}, {}},
      {"settings menu", Theme::Dark, done, {}, [](Context& ctx) { ctx.open_popup(Id::make(kSettingsPopup)); }},
      {"toast", Theme::Light, done,
       [](AppState& a) { set_notice(a, "Preset applied. 3 system settings changed.", true, AppClock::now()); }, {}},
      {"new app", Theme::Dark, {},
       [](AppState& a) {
         // The temporary that lock() returns lasts until the end of this statement, so the whole
         // candidate is assigned under it.
         a.runtime_state->lock()->new_app =
             NewAppCandidate{"Stellar Drift", "D:\\Games\\Drift.exe", DetectedBy::large_3d_window, std::nullopt};
       },
       {}},
      {"running game", Theme::Dark, done, testing::running_game, {}},
      {"running, no genre", Theme::Dark, done, testing::running_without_genre, {}},
      {"genre menu", Theme::Dark, done, testing::running_game,
       [](Context& ctx) { ctx.open_popup(Id::make(kGameTypeMenu)); }},
      {"general section open", Theme::Dark, done, testing::running_game,
       [](Context& ctx) { ctx.set_section_open(Id::make(kGeneralSection), true); }},
      {"last game", Theme::Light, done, testing::last_game, {}},
      {"switched on", Theme::Dark, done, [](AppState& a) { testing::switched_moments_ago(a, 0.25); }, {}},
  };
  for (const PageState& st : states) {
    SCOPED_TRACE(st.name);
    // Declared before `app`, so it is destroyed after it: the folder goes only once the
    // application that uses it is gone.
    testing::TempDir dir{"first-bake"};
    AppState app;
    Config config = default_config();
    if (st.config) st.config(config);
    app.config = make_shared_record<Config>(config);
    app.runtime_state = make_shared_record<RuntimeState>();
    app.per_game = make_shared_record<PerGame>(PerGame{{}, dir.path()});
    app.engine = open_engine(*load_builtin_catalog(), std::make_shared<testing::FakeOps>(), dir.path());
    app.data_folder = dir.path();
    // Runs after the records are set, because a hook may reach through them, as "new app" does
    // with runtime_state.
    if (st.state) st.state(app);

    testing::HeadlessUi h;
    h.ctx.set_fonts(app_fonts(AppPlatform{}));
    for (Theme t : {Theme::Dark, Theme::Light}) {
      h.ctx.set_visuals_of(t, app_visuals(t));
      apply_ui_style(h.ctx.style_of(t));
    }
    h.ctx.set_theme_preference(st.theme == Theme::Light ? ThemePreference::Light : ThemePreference::Dark);
    if (st.ui) st.ui(h.ctx);
    // Read after set_fonts and before the frame, so the difference counts only the bakes of that
    // frame: from 4 it must reach 5, while 6 would mean a second bake.
    const uint64_t bakes = h.ctx.fonts().generation();
    h.frame([&](Ui& ui) { draw_app(app, ui, h.ctx.now()); }, {{380, 900}, std::nullopt, false});
    EXPECT_EQ(h.ctx.fonts().generation(), bakes + 1);  // the one bake before the frame
    EXPECT_TRUE(h.ctx.fonts().unbaked().empty()) << "sizes drawn but not declared: " << names(h.ctx.fonts().unbaked());
    EXPECT_FALSE(h.ctx.fonts().needs_rebuild());
  }
}

// A size nobody declared is still baked, before the next frame.
TEST(FirstBake, AnUndeclaredSizeIsBakedForTheNextFrame) {
  testing::HeadlessUi h;
  FontDefinitions defs = FontDefinitions::defaults();
  // Replaces the default sizes with 21 alone, so 23 below is certain to be undeclared.
  defs.sizes = {{21, FontFamily::proportional()}};
  h.ctx.set_fonts(defs);
  h.frame([](Ui& ui) { ui.label(RichText("declared").size(21)); });
  EXPECT_FALSE(h.ctx.fonts().needs_rebuild());
  h.frame([](Ui& ui) { ui.label(RichText("not declared").size(23)); });
  // An ASSERT, since the next line indexes the first element and must not run on an empty list.
  ASSERT_EQ(h.ctx.fonts().unbaked().size(), 1u);
  EXPECT_EQ(h.ctx.fonts().unbaked()[0], (FontId{23, FontFamily::proportional()}));
  EXPECT_TRUE(h.ctx.fonts().needs_rebuild());
  // The same text again: the pending rebuild now includes 23, so nothing is left unbaked.
  h.frame([](Ui& ui) { ui.label(RichText("not declared").size(23)); });
  EXPECT_TRUE(h.ctx.fonts().unbaked().empty());
  EXPECT_FALSE(h.ctx.fonts().needs_rebuild());
}

}  // namespace
}  // namespace vorflux

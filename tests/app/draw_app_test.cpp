// The drawing step: messages taken by revision, the toast's timeline and
// the repaints it asks for.
#include "app/draw_app.hpp"

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "support/headless_ui.hpp"
#include "ui/headless.hpp"

namespace vorflux {
namespace {

using namespace std::chrono_literals;

// Checks the toast's fade as plain functions of its age, then drives draw_app one headless frame
// at a time. A test puts messages into the locked runtime state or sets a notice directly, draws
// at a time it picks, and reads back the notice, the repaint deadline or the drawn vertices. Since
// the time is an argument, seconds pass between frames without waiting. The order of frames
// matters, because the app carries the last revision and the notice from one to the next.
TEST(Toast, Timeline) {
  struct Case {
    float t;
    std::optional<float> alpha;
    float bottom;  // above the window's bottom edge
  };
  // The rows give a fade-in over 0.2 s, a hold, and a fade-out from 5.6 s to 6 s. The offset
  // follows as 62 + 8 * alpha: at 5.8 s half the fade-out is done, so alpha is 0.5 and the offset
  // 66.
  const Case cases[] = {
      {0, 0.0f, 62}, {0.1f, 0.5f, 66}, {0.2f, 1.0f, 70}, {3, 1.0f, 70},
      {5.6f, 1.0f, 70}, {5.8f, 0.5f, 66}, {6.0f, std::nullopt, 0}, {60, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    const std::optional<float> a = toast_alpha(c.t);
    ASSERT_EQ(a.has_value(), c.alpha.has_value()) << c.t;
    // From 6 s on both optionals are empty, so there is nothing to dereference and the row's
    // bottom of 0 goes unused.
    if (!a) continue;
    EXPECT_NEAR(*a, *c.alpha, 1e-5) << c.t;
    EXPECT_NEAR(toast_offset(*a), c.bottom, 1e-4) << c.t;
  }
  const AppClock::time_point at = AppClock::time_point(100s);
  EXPECT_EQ(toast_age(at - 1s, at), 0.0f);  // a clock that reads earlier
  EXPECT_NEAR(toast_age(at + 5800ms, at), 5.8f, 1e-6);
}

struct Rig : testing::AppFixture {
  ImDrawData* draw(AppClock::time_point now, bool visible = true) {
    testing::HeadlessFrame f;
    f.visible = visible;
    return ui.frame([&](toolkit::Ui& root) { draw_app(app, root, now); }, f);
  }
  std::optional<AppClock::time_point> deadline() const { return ui.ctx.scheduler()->deadline(); }
  void publish(std::vector<std::string> messages) {
    auto s = app.runtime_state->lock();
    for (auto& m : messages) s->messages.push_back(std::move(m));
    // Raised even for an empty list, so a test can change the revision alone, and under the same
    // lock as the messages, so the two change together.
    ++s->revision;
  }
  testing::HeadlessUi ui;
  AppClock::time_point t0 = AppClock::now();
};

TEST(DrawApp, FirstMessageOfABatchBecomesTheErrorNotice) {
  Rig rig;
  rig.publish({"Could not restore after last crash: a", "Could not restore after last crash: b"});
  rig.draw(rig.t0);
  ASSERT_TRUE(rig.app.notice);
  EXPECT_EQ(rig.app.notice->text, "Could not restore after last crash: a");
  EXPECT_FALSE(rig.app.notice->ok);
  EXPECT_EQ(rig.app.notice->at, rig.t0);
  // The whole batch is taken though only its first message is shown; the second is dropped.
  EXPECT_TRUE(rig.app.runtime_state->lock()->messages.empty());
  EXPECT_EQ(rig.app.last_revision, 1u);

  rig.publish({});  // a revision change without messages leaves the notice
  rig.draw(rig.t0 + 1s);
  EXPECT_EQ(rig.app.notice->text, "Could not restore after last crash: a");
  EXPECT_EQ(rig.app.notice->at, rig.t0);

  // Messages left without a revision change wait for the next one.
  rig.app.runtime_state->lock()->messages.push_back("later");
  rig.draw(rig.t0 + 2s);
  EXPECT_EQ(rig.app.notice->text, "Could not restore after last crash: a");
  rig.publish({});
  rig.draw(rig.t0 + 3s);
  EXPECT_EQ(rig.app.notice->text, "later");
}

TEST(DrawApp, RepaintsOnlyForAToastOrAGame) {
  Rig rig;
  rig.draw(rig.t0);
  EXPECT_FALSE(rig.deadline()) << "idle: no repaint";

  set_notice(rig.app, "Restored", true, AppClock::now());
  rig.draw(AppClock::now());
  ASSERT_TRUE(rig.deadline());
  EXPECT_LE(*rig.deadline(), AppClock::now());

  // Clears the request left by the toast's frame; otherwise the check after the next draw would
  // still see it.
  rig.ui.ctx.scheduler()->frame_started(AppClock::now());
  rig.draw(rig.app.notice->at + 6s);  // over: no more repaints for it
  EXPECT_FALSE(rig.deadline());

  rig.set_game("Hades II");
  // Taken before the draw to bracket the deadline from both sides. It lies about a second ahead on
  // the real clock, whatever time the draw was given.
  const AppClock::time_point before = AppClock::now();
  rig.draw(rig.app.notice->at + 7s);
  ASSERT_TRUE(rig.deadline());
  EXPECT_GE(*rig.deadline(), before + 900ms);
  EXPECT_LE(*rig.deadline(), AppClock::now() + 1s);
}

// What the program says while it sits in the tray (crash recovery, the
// tray's Restore all) is shown for its six seconds once the window is.
TEST(DrawApp, ANoticeSetWhileHiddenWaitsForTheWindow) {
  const std::function<void(Rig&)> ways[] = {
      [](Rig& rig) { rig.publish({"Could not restore after last crash: power_mode_best: failed"}); },
      [](Rig& rig) { set_notice(rig.app, "Could not restore mpo_off: failed", false, rig.t0); },
  };
  for (const auto& set_while_hidden : ways) {
    Rig rig;
    rig.ui.ctx.set_theme_preference(toolkit::ThemePreference::Dark);
    // The full-strength error dot, where the toast lies.
    auto toast_shown = [&](ImDrawData* d) {
      return testing::PageHeadless::drew_color_in(d, {{0, 520}, {380, 600}}, kDarkPalette.error);
    };
    // Reads the pending request and then clears it, so each call reports only on frames drawn
    // since the last one.
    auto repaint_asked = [&] {
      const bool asked = rig.deadline().has_value();
      rig.ui.ctx.scheduler()->frame_started(AppClock::now());
      return asked;
    };
    // The app's latest frame must be a hidden one when the notice is set; after a shown frame the
    // notice would start at once, as in the next test.
    rig.draw(rig.t0, false);
    set_while_hidden(rig);
    EXPECT_FALSE(toast_shown(rig.draw(rig.t0, false)));
    ASSERT_TRUE(rig.app.notice);
    EXPECT_FALSE(repaint_asked()) << "hidden: nothing to draw for";
    EXPECT_FALSE(toast_shown(rig.draw(rig.t0 + 29s, false)));
    EXPECT_FALSE(repaint_asked());

    const AppClock::time_point shown = rig.t0 + 30s;
    EXPECT_FALSE(toast_shown(rig.draw(shown)));  // fading in from nothing
    EXPECT_TRUE(repaint_asked());
    EXPECT_TRUE(toast_shown(rig.draw(shown + 300ms)));
    EXPECT_TRUE(toast_shown(rig.draw(shown + 5500ms)));
    EXPECT_FALSE(toast_shown(rig.draw(shown + 6s)));
    (void)repaint_asked();
    // The requests of the earlier frames were thrown away just above, so only this frame, at age 6
    // s, could leave one.
    rig.draw(shown + 6s);
    EXPECT_FALSE(repaint_asked());
  }
}

// A notice the window showed goes on with its own time when it hides.
TEST(DrawApp, ANoticeSetWhileShownKeepsItsTime) {
  Rig rig;
  rig.draw(rig.t0);
  set_notice(rig.app, "Preset applied. 4 system settings changed.", true, rig.t0);
  rig.draw(rig.t0 + 1s, false);
  rig.draw(rig.t0 + 20s);
  EXPECT_EQ(rig.app.notice->at, rig.t0);
  EXPECT_FALSE(rig.app.notice->waiting);
}

TEST(DrawApp, BackgroundFillsTheWindow) {
  for (toolkit::ThemePreference pref : {toolkit::ThemePreference::Dark, toolkit::ThemePreference::Light}) {
    Rig rig;
    rig.ui.ctx.set_theme_preference(pref);
    const toolkit::Color32 bg = pref == toolkit::ThemePreference::Dark ? kDarkPalette.background
                                                                         : kLightPalette.background;
    ImDrawData* d = rig.ui.frame([&](toolkit::Ui& root) { draw_app(rig.app, root, rig.t0); });
    ASSERT_GT(d->CmdListsCount, 0);
    // The opaque background colour covers the whole window.
    toolkit::Rect covered = toolkit::Rect::nothing();
    // Each vertex of exactly the background colour widens the box as a rectangle of zero size, so
    // the box ends up spanning the outermost ones.
    for (const ImDrawVert& v : d->CmdLists[0]->VtxBuffer)
      if (v.col == IM_COL32(bg.r, bg.g, bg.b, 255)) covered = covered.union_with({{v.pos.x, v.pos.y}, {v.pos.x, v.pos.y}});
    EXPECT_LE(covered.min.x, 0.5f);
    EXPECT_LE(covered.min.y, 0.5f);
    EXPECT_GE(covered.max.x, 379.5f);
    EXPECT_GE(covered.max.y, 659.5f);
  }
}

}  // namespace
}  // namespace vorflux

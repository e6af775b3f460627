// A frame that draws what the window presented last is not presented again.
// Any difference in what reaches the screen is presented at once: a change
// of one shape, and on the real page a hover after still pointer moves, a
// notice fading in and out, the switch's animation.
#include "toolkit/repaint.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <chrono>
#include <functional>

#include "../app/app_fixture.hpp"
#include "app/draw_app.hpp"
#include "support/headless_ui.hpp"
#include "toolkit/ui.hpp"
#include "ui/headless.hpp"
#include "ui/home_fixtures.hpp"
#include "ui/ui_rig.hpp"

namespace vorflux::toolkit {
namespace {

using namespace std::chrono_literals;

// The window's rule: present a frame unless it draws what was presented.
struct Screen {
  PresentedFrame last;
  int presents = 0;
  bool show(ImDrawData* d, Color32 clear = {8, 8, 8, 180}) {
    if (last.same(*d, clear)) return false;
    last.remember(*d, clear);
    ++presents;
    return true;
  }
};

struct Scene {
  Color32 fill{200, 40, 40, 255};
  Rect rect{{20, 20}, {120, 60}};
  Rect clip{{0, 0}, {380, 660}};
  std::string text = "Frames on demand";
  bool texture = false;
  void* texture_id = reinterpret_cast<void*>(7);
  bool callback = false;
  Vec2 size{380, 660};
  Color32 clear{8, 8, 8, 180};
};

// Text in a size of the default style, baked from the start.
ImDrawData* draw(testing::HeadlessUi& h, const Scene& s) {
  return h.frame(
      [&](Ui& ui) {
        const Painter p = ui.painter().with_clip_rect(s.clip);
        p.rect_filled(s.rect, CornerRadius::same(6), s.fill);
        p.text({20, 80}, Align2::left_top(), s.text, {12.5f, FontFamily::proportional()}, Color32::white());
        if (s.texture) p.image({s.texture_id, {{0, 0}, {1, 1}}, {2, 2}}, {{20, 120}, {60, 160}});
        if (s.callback) ImGui::GetWindowDrawList()->AddCallback([](const ImDrawList*, const ImDrawCmd*) {}, nullptr);
      },
      {s.size, std::nullopt, false});
}

TEST(PresentedFrame, OnlyAnEqualFrameIsSkipped) {
  struct Case {
    const char* name;
    std::function<void(Scene&)> change;
    bool same;
  };
  const Case cases[] = {
      {"nothing changed", [](Scene&) {}, true},
      {"one channel of a colour", [](Scene& s) { s.fill.g += 1; }, false},
      {"a shape moved by a pixel", [](Scene& s) { s.rect = s.rect.translate({1, 0}); }, false},
      {"one letter of a text", [](Scene& s) { s.text[0] = 'G'; }, false},
      {"the clip rectangle", [](Scene& s) { s.clip.max.x = 300; }, false},
      {"another texture, same vertices", [](Scene& s) { s.texture_id = reinterpret_cast<void*>(8); }, false},
      {"the window's size", [](Scene& s) { s.size.y = 661; }, false},
      {"the clear colour", [](Scene& s) { s.clear.b += 1; }, false},
      {"a draw callback", [](Scene& s) { s.callback = true; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::HeadlessUi h;
    Scene before;
    before.texture = true;
    Screen screen;
    EXPECT_TRUE(screen.show(draw(h, before), before.clear));  // the first frame is always presented
    Scene after = before;
    c.change(after);
    EXPECT_EQ(!screen.show(draw(h, after), after.clear), c.same);
  }
}

TEST(PresentedFrame, ForgetAndCallbacksForceTheNextPresent) {
  testing::HeadlessUi h;
  Scene s;
  Screen screen;
  EXPECT_TRUE(screen.show(draw(h, s)));
  EXPECT_FALSE(screen.show(draw(h, s)));
  screen.last.forget();  // a paint message, a resize, a texture upload
  EXPECT_TRUE(screen.show(draw(h, s)));
  EXPECT_FALSE(screen.show(draw(h, s)));
  s.callback = true;  // what a callback draws cannot be compared
  EXPECT_TRUE(screen.show(draw(h, s)));
  EXPECT_FALSE(screen.last.valid());
  EXPECT_TRUE(screen.show(draw(h, s)));
}

// The real page, frame by frame as the window runs them.
struct Page {
  Page() { rig.ui.config->lock()->first_run_done = true; }
  // The toolkit's animations run on the page's clock too, so a frame's
  // look does not hang on how fast the machine draws.
  ImDrawData* frame() {
    h.clock = rig.now;
    return h.frame([&](Ui& ui) { draw_app(rig.ui, ui, rig.now); });
  }
  // One pointer move: the window runs two frames for it.
  int move_to(Vec2 p) {
    h.pointer(p, false);
    int shown = screen.show(frame()) ? 1 : 0;
    return shown + (screen.show(frame()) ? 1 : 0);
  }
  testing::UiRig rig;
  testing::PageHeadless h;
  Screen screen;
};

TEST(PresentedFrameOnThePage, StillMovesAreSkippedAndAHoverShowsAtOnce) {
  Page page;
  EXPECT_TRUE(page.screen.show(page.frame()));
  int shown = 0;
  for (int i = 0; i < 20; ++i) shown += page.move_to({212.0f + static_cast<float>(i % 2) * 4, 27});  // empty header
  EXPECT_LE(shown, 1);  // at most the pointer's arrival
  const int before = page.screen.presents;
  EXPECT_EQ(page.move_to({212, 27}), 0);

  // "Restore all": its hover is on screen after the move's frames, and it
  // differs from the still page.
  const auto hand = page.h.find_hand(60, 560, 655, [&](Ui& ui) { draw_app(page.rig.ui, ui, page.rig.now); });
  ASSERT_TRUE(hand);
  page.h.pointer({212, 27}, false);
  page.frame();
  page.frame();
  PresentedFrame still;
  still.remember(*page.frame(), {8, 8, 8, 180});
  page.screen.last.remember(*page.frame(), {8, 8, 8, 180});
  EXPECT_GE(page.move_to(*hand), 1);
  EXPECT_TRUE(page.screen.last.same(*page.frame(), {8, 8, 8, 180}));  // the screen shows the settled hover
  EXPECT_FALSE(still.same(*page.frame(), {8, 8, 8, 180}));
  EXPECT_GT(page.screen.presents, before);
}

TEST(PresentedFrameOnThePage, ANoticeFadesInAndOut) {
  Page page;
  const auto at = page.rig.now;
  set_notice(page.rig.ui, "Preset applied. 3 system settings changed.", true, at);
  struct Step {
    std::chrono::milliseconds t;
    bool presented;
  };
  const Step steps[] = {
      {0ms, true},   {50ms, true},   {100ms, true},  {150ms, true},  {200ms, true},
      {1s, false},   {3s, false},    {5600ms, false},  // fully shown: the same frame
      {5700ms, true}, {5800ms, true}, {5900ms, true}, {6s, true},  // faded out, then gone
      {6500ms, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.t.count());
    page.rig.now = at + s.t;
    EXPECT_EQ(page.screen.show(page.frame()), s.presented);
  }
}

TEST(PresentedFrameOnThePage, TheSwitchAnimationRunsAndAChangeShowsInTheNextFrame) {
  Page page;
  EXPECT_TRUE(page.screen.show(page.frame()));
  page.rig.ui.optimization_toggled_at = page.rig.now;
  const auto at = page.rig.now;
  for (int ms = 16; ms <= 320; ms += 16) {
    SCOPED_TRACE(ms);
    page.rig.now = at + std::chrono::milliseconds(ms);
    EXPECT_TRUE(page.screen.show(page.frame()));
  }
  page.rig.now = at + 5s;
  page.screen.show(page.frame());
  page.rig.now = at + 6s;
  EXPECT_FALSE(page.screen.show(page.frame()));  // the animation is over

  // A change from elsewhere (the setting of another window, a scan that
  // finished) is presented by the very next frame.
  page.rig.ui.config->lock()->paused = true;
  EXPECT_TRUE(page.screen.show(page.frame()));
  EXPECT_FALSE(page.screen.show(page.frame()));
  page.h.ctx.set_theme_preference(ThemePreference::Light);
  EXPECT_TRUE(page.screen.show(page.frame()));
}

}  // namespace
}  // namespace vorflux::toolkit

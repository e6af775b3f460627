// A frame that draws what the window presented last is not presented again.
// Any difference in what reaches the screen is presented at once: a change
// of one shape, and on the real page a hover after still pointer moves, a
// notice fading in and out, the switch's animation. A frame that changed
// the screen is followed by more until the picture settles, so the screen
// ends on the settled layout without further input.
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

constexpr Color32 kClear{8, 8, 8, 180};

// The window's rule: present a frame unless it draws what was presented;
// after one that changed the screen, run more until the picture settles.
struct Screen {
  PresentedFrame last;
  Settling settling;
  int presents = 0;
  bool show(ImDrawData* d, Color32 clear = kClear, bool asked = true) {
    const bool changed = !last.same(*d, clear);
    if (changed) {
      last.remember(*d, clear);
      ++presents;
    }
    settling.frame_done(asked, changed);
    return changed;
  }
  // The frames the window runs on its own after one; how many.
  int settle(const std::function<ImDrawData*()>& frame) {
    int n = 0;
    for (; settling.due(); ++n) show(frame(), kClear, false);
    return n;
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

// A scroll area whose content grows past its height: Dear ImGui shows the
// scroll bar a frame after the content, and the text then wraps anew at the
// width the bar leaves. The screen ends on that picture.
TEST(SettledFrame, AScrollBarThatAppearsAFrameLateIsPresented) {
  testing::HeadlessUi h;
  int lines = 1;
  testing::HeadlessFrame area;
  area.size = {200, 120};
  auto frame = [&] {
    return h.frame(
        [&](Ui& ui) {
          ScrollArea::vertical_only().auto_shrink(false, false).show(ui, [&](Ui& in) {
            for (int i = 0; i < lines; ++i) in.label("Words that wrap at the width the scroll bar leaves", WrapMode::Wrap);
          });
        },
        area);
  };
  Screen screen;
  screen.show(frame());
  screen.settle(frame);
  lines = 12;  // as a repaint request brings it
  ImDrawData* changed = frame();
  PresentedFrame first;
  first.remember(*changed, kClear);
  EXPECT_TRUE(screen.show(changed));
  EXPECT_GE(screen.settle(frame), 1);
  ImDrawData* settled = frame();
  EXPECT_TRUE(screen.last.same(*settled, kClear)) << "the screen shows a layout that had not settled";
  EXPECT_FALSE(first.same(*settled, kClear)) << "the scroll bar came with the content: nothing to settle";
}

// The real page, frame by frame as the window runs them.
struct Page {
  Page() { rig.ui.config->lock()->first_run_done = true; }
  // The toolkit's animations run on the page's clock too, so a frame's
  // look does not hang on how fast the machine draws.
  ImDrawData* frame() {
    ++frames;
    h.clock = rig.now;
    return h.frame([&](Ui& ui) { draw_app(rig.ui, ui, rig.now); });
  }
  // After input the window runs two frames, then more while the picture
  // settles; how many were presented.
  int after_input() {
    const int before = screen.presents;
    screen.show(frame());
    screen.show(frame());
    screen.settle([&] { return frame(); });
    return screen.presents - before;
  }
  int move_to(Vec2 p) {
    h.pointer(p, false);
    return after_input();
  }
  // A press and a release, each with its frames.
  void click(Vec2 p) {
    h.pointer(p, true);
    after_input();
    h.pointer(p, false);
    after_input();
  }
  testing::UiRig rig;
  testing::PageHeadless h;
  Screen screen;
  int frames = 0;
};

TEST(PresentedFrameOnThePage, StillMovesAreSkippedAndAHoverShowsAtOnce) {
  Page page;
  EXPECT_TRUE(page.screen.show(page.frame()));
  int shown = 0;
  for (int i = 0; i < 20; ++i) shown += page.move_to({212.0f + static_cast<float>(i % 2) * 4, 27});  // empty header
  EXPECT_LE(shown, 1);  // at most the pointer's arrival
  const int before = page.screen.presents;
  const int frames = page.frames;
  EXPECT_EQ(page.move_to({212, 27}), 0);
  EXPECT_EQ(page.frames - frames, 2) << "a still move costs more frames than before";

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

// "All settings" opened and closed by clicks with the pointer kept still.
// The page takes frames of its own to settle (the content comes a frame
// after the click, the scroll bar a frame after the content, the texts wrap
// anew at the width it leaves), and the screen ends on the settled picture.
TEST(PresentedFrameOnThePage, AClickEndsOnTheSettledPicture) {
  Page page;
  page.after_input();
  auto draw = [&](Ui& ui) { draw_app(page.rig.ui, ui, page.rig.now); };
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const bool open = page.rig.config().show_all_settings;
    const auto header = page.h.find_hand(70, 360, 420, draw);
    ASSERT_TRUE(header);
    page.after_input();  // the pointer's arrival
    page.click({header->x, header->y + 4});
    ASSERT_NE(page.rig.config().show_all_settings, open);
    EXPECT_TRUE(page.screen.last.same(*page.frame(), kClear)) << "the screen shows a layout that had not settled";
  }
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

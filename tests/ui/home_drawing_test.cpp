// The Game optimization card and the home page drawn headless: what lies
// under what, what a click reaches, and what the icon cache keeps.
#include <gtest/gtest.h>

#include <cstdint>

#include "support/headless_ui.hpp"
#include "toolkit/color.hpp"
#include "ui/headless.hpp"
#include "ui/home_page.hpp"
#include "ui/optimization_card.hpp"
#include "ui/home_fixtures.hpp"
#include "ui/ui_rig.hpp"

namespace vorflux {
namespace {

using namespace toolkit;
using testing::HeadlessUi;
using testing::UiRig;

// Index of the first vertex of straight colour `rgb` (0xBBGGRR), or -1.
int first_vertex_of(ImDrawData* d, uint32_t rgb) {
  // Only the first draw list is searched, so two results can be compared as positions in one
  // vertex buffer. The frame must have drawn at least one list.
  const ImDrawList* list = d->CmdLists[0];
  for (int i = 0; i < list->VtxBuffer.Size; ++i)
    if ((list->VtxBuffer[i].col & 0xFFFFFF) == rgb) return i;
  return -1;
}

// Red goes in the lowest byte, as in the vertex colours compared above: r 0x11, g 0x22, b 0x33
// gives 0x332211. Alpha is left out because the search masks it off.
uint32_t packed_rgb(Color32 premultiplied) {
  Rgba8 s = unpremultiply(premultiplied);
  return static_cast<uint32_t>(s.r) | static_cast<uint32_t>(s.g) << 8 | static_cast<uint32_t>(s.b) << 16;
}

TEST(OptimizationCardDrawing, TheHaloIsPaintedUnderTheCard) {
  HeadlessUi h;
  const ThemePalette& p = palette_for(Theme::Dark);
  ImDrawData* on = h.frame([&](Ui& ui) { game_optimization_card(ui, {p, 1, true, 19, 1e9f}); });
  // Scaling to 0.16 and dividing the alpha out again can round a channel a step away from the
  // accent, so the wanted value takes that same way.
  const int halo = first_vertex_of(on, packed_rgb(multiply(p.accent, 0.16f)));
  const int fill = first_vertex_of(on, packed_rgb(p.card));
  // Both colours must be found first: a missing halo gives -1, which would pass as lying before
  // the fill.
  ASSERT_GE(halo, 0);
  ASSERT_GE(fill, 0);
  EXPECT_LT(halo, fill);

  ImDrawData* off = h.frame([&](Ui& ui) { game_optimization_card(ui, {p, 0, false, 19, 1e9f}); });
  EXPECT_EQ(first_vertex_of(off, packed_rgb(multiply(p.accent, 0.16f))), -1);  // no halo while off
}

TEST(OptimizationCardDrawing, AnimatesOnlyInTheSecondAfterAClick) {
  HeadlessUi h;
  const ThemePalette& p = palette_for(Theme::Dark);
  struct Case {
    float elapsed;
    bool wants_frames;
  };
  for (Case c : {Case{0.2f, true}, Case{0.99f, true}, Case{1.0f, false}, Case{3.4e38f, false}}) {
    // One context serves all four cases and its request count carries on, so each case compares
    // with the count just before its own frame.
    const uint64_t before = h.ctx.scheduler()->requests();
    h.frame([&](Ui& ui) { game_optimization_card(ui, {p, 1, true, 3, c.elapsed}); });
    EXPECT_EQ(h.ctx.scheduler()->requests() > before, c.wants_frames) << c.elapsed;
  }
}

TEST(OptimizationCardDrawing, AClickOnTheSwitchIsReported) {
  HeadlessUi h;
  const ThemePalette& p = palette_for(Theme::Dark);
  // The press and the release need a frame each, and only the release frame's answer counts. The
  // last frame, with the pointer off the card, keeps one probe's hover out of the next.
  auto click_at = [&](Vec2 at) {
    bool clicked = false;
    h.pointer(at, true);
    h.frame([&](Ui& ui) { game_optimization_card(ui, {p, 1, true, 3, 1e9f}); });
    h.pointer(at, false);
    h.frame([&](Ui& ui) { clicked = game_optimization_card(ui, {p, 1, true, 3, 1e9f}); });
    h.pointer({-10, -10}, false);
    h.frame([&](Ui& ui) { game_optimization_card(ui, {p, 1, true, 3, 1e9f}); });
    return clicked;
  };
  // The switch sits at the card's right inner edge (380 - 1 - 12), 72 wide.
  int hits = 0;
  // Probes run down the switch's middle, x = 331, at y = 2, 6 and so on to 86. A height of 38 at
  // steps of 4 gives 9 or 10 hits; the bounds below allow one fewer.
  for (float y = 2; y < 90; y += 4) hits += click_at({367 - 36, y}) ? 1 : 0;
  EXPECT_GE(hits, 8);   // about 38 points of it
  EXPECT_LE(hits, 10);
  EXPECT_FALSE(click_at({40, 30}));  // the title column is not the switch
}

// The path is the same for every game made here, so the icon test varies only the pixels.
RunningGame game(std::optional<IconImage> icon) {
  RunningGame g;
  g.name = "Stellar Drift";
  g.exe_path = R"(D:\Games\Stellar\Drift.exe)";
  g.icon = std::move(icon);
  g.optimizations = {{"a", "Keep PC awake", {}, {}, false}};
  return g;
}

TEST(HomeDrawing, TheIconTextureIsMadeOncePerPath) {
  HeadlessUi h;
  UiRig rig;
  const ThemePalette& p = palette_for(Theme::Dark);
  auto draw = [&](const RunningGame& g) {
    h.frame([&](Ui& ui) { draw_home(ui, HomeInputs{g, p, rig.ui, 0, false}); });
  };
  draw(game(std::nullopt));
  EXPECT_TRUE(rig.ui.icon_textures.empty());  // the accent placeholder, nothing cached
  draw(game(IconImage{std::vector<uint8_t>(64 * 64 * 4, 200), 64}));
  ASSERT_EQ(rig.ui.icon_textures.size(), 1u);
  const TextureHandle first = rig.ui.icon_textures.begin()->second;
  // Other pixels under the same path: the entry made from the first icon must stay in use.
  draw(game(IconImage{std::vector<uint8_t>(64 * 64 * 4, 10), 64}));
  draw(game(IconImage{std::vector<uint8_t>(64 * 64 * 4, 10), 64}));
  ASSERT_EQ(rig.ui.icon_textures.size(), 1u);
  // The size alone would not tell a kept texture from a replaced one; the equal handle does.
  EXPECT_EQ(rig.ui.icon_textures.begin()->second, first);
}

// The "{} general optimizations" header opens and closes its list from its
// text as from its triangle, with the pointing hand over both.
TEST(HomeDrawing, TheGeneralHeaderOpensFromItsText) {
  UiRig rig;
  testing::PageHeadless h;
  const RunningGame g = game(std::nullopt);
  auto draw = [&](Ui& ui) { draw_home(ui, HomeInputs{g, palette_for(Theme::Dark), rig.ui, 0, false}); };
  // The first hand found going down x = 7 is taken as the triangle. The text is then probed on the
  // same row, 4 points lower: a hand at y = 100 gives (60, 104).
  const auto triangle = h.find_hand(7, 0, 400, draw);
  ASSERT_TRUE(triangle);
  const Vec2 text{60, triangle->y + 4};
  h.pointer(text, false);
  h.frame(draw);
  h.frame(draw);
  EXPECT_TRUE(h.hand());
  const Id section = Id::make(kGeneralSection);
  // The clicks build on each other: the first opens the closed section, the second closes it
  // again.
  for (bool open : {true, false}) {
    h.click(text, draw);
    EXPECT_EQ(h.ctx.section_open(section, false), open);
  }
}

}  // namespace
}  // namespace vorflux

namespace vorflux {
namespace {

// The gallery's home states show what they are named after.
TEST(HomeFixtures, StatesShowWhatTheyAreNamedAfter) {
  UiRig rig;
  testing::running_game(rig.ui);
  const RunningGame g = *rig.ui.runtime_state->lock()->current_game;
  const RunningView v = running_view(g, rig.ui.known_games);
  ASSERT_TRUE(v.comparison);
  EXPECT_TRUE(v.comparison->average.drop);
  EXPECT_TRUE(v.comparison->low1.drop);
  EXPECT_EQ(v.optimizations.genre_part, "1 for Competitive shooter");
  EXPECT_TRUE(v.tip);
  EXPECT_EQ(v.purge_line, "Standby memory freed 2 times");

  UiRig plain;
  testing::running_without_genre(plain.ui);
  // What lock() returns lives until the end of this statement, so it is still held while the view
  // is built.
  const RunningView n = running_view(*plain.ui.runtime_state->lock()->current_game, plain.ui.known_games);
  EXPECT_TRUE(n.pick_type_hint);
  EXPECT_FALSE(n.tiles);

  UiRig waiting;
  testing::last_game(waiting.ui);
  const auto state = waiting.ui.runtime_state->lock();
  const WaitingView w = waiting_view(state->last_session, state->installed_games.size());
  // Checked in this order because the comparison can be reached only through a last game; the next
  // line dereferences both.
  ASSERT_TRUE(w.last_game && w.last_game->comparison);
  EXPECT_EQ(w.last_game->comparison->sessions_line, "vs your last 1 session of this game");
  EXPECT_EQ(w.found_line, "Found 14 installed games.");
}

}  // namespace
}  // namespace vorflux

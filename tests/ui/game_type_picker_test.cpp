// Picking a game type stores it for the executable's file name, saves and
// sends recheck, also when it is the genre already shown; the pill and its
// menu drawn headless.
#include "ui/game_type_picker.hpp"

#include <gtest/gtest.h>

#include "engine/config.hpp"
#include "ui/headless.hpp"
#include "ui/text_styles.hpp"
#include "ui/ui_rig.hpp"

namespace vorflux {
namespace {

using testing::UiRig;

// The key is what follows the last slash or backslash, with only ASCII letters lowered:
// C:\Games\Shooter\Game.EXE is stored as game.exe, and a bare name is used whole.
TEST(GameTypePicker, StoresTheKeySavesAndRechecks) {
  struct Case {
    const char* path;
    const char* key;
  };
  const Case cases[] = {
      {R"(C:\Games\Shooter\Game.EXE)", "game.exe"},
      {"/mnt/games/Run.exe", "run.exe"},
      {"Bare.Exe", "bare.exe"},
      {"C:\\Spiele\\\xC3\x84rger.EXE", "\xC3\x84rger.exe"},  // non-ASCII letters keep their case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A new rig for each case keeps the map at exactly one entry and the recheck count at one.
    UiRig rig;
    pick_game_type_action(rig.ui, c.path, Genre::racing);
    EXPECT_EQ(rig.config().user_genres, (std::map<std::string, Genre>{{c.key, Genre::racing}}));
    EXPECT_EQ(rig.rechecks(), 1);
    // Reading the settings back from the rig's folder proves that the pick reached the disk and
    // not just memory.
    auto saved = load_config(rig.dir.path());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->user_genres.at(c.key), Genre::racing);
    EXPECT_FALSE(rig.ui.notice);
  }
}

TEST(GameTypePicker, TheCurrentGenreAgainStillSavesAndRechecks) {
  UiRig rig;
  pick_game_type_action(rig.ui, R"(C:\g\game.exe)", Genre::moba);
  EXPECT_EQ(rig.rechecks(), 1);
  pick_game_type_action(rig.ui, R"(D:\other\GAME.exe)", Genre::moba);
  // One again, not two: rechecks() gives what was sent since it was last asked. The other folder
  // and casing still lead to the same key.
  EXPECT_EQ(rig.rechecks(), 1);
  pick_game_type_action(rig.ui, R"(D:\other\GAME.exe)", Genre::mmo);  // replaces the earlier pick
  EXPECT_EQ(rig.rechecks(), 1);
  EXPECT_EQ(rig.config().user_genres, (std::map<std::string, Genre>{{"game.exe", Genre::mmo}}));
}

TEST(GameTypePicker, AFailedSaveKeepsThePickAndStillRechecks) {
  UiRig rig;
  rig.block_config_saves();
  pick_game_type_action(rig.ui, R"(C:\g\game.exe)", Genre::sandbox);
  EXPECT_EQ(rig.config().user_genres.at("game.exe"), Genre::sandbox);
  EXPECT_EQ(rig.rechecks(), 1);
  EXPECT_FALSE(rig.notice_ok());
  // rfind with position 0 matches only at the start, so the reason after the prefix is left open.
  EXPECT_EQ(rig.notice_text().rfind("Could not save settings: ", 0), 0u) << rig.notice_text();
}

using namespace toolkit;

// The box around every vertex of the straight colour of `c`.
std::optional<Rect> box_of(ImDrawData* d, Color32 c) {
  const Rgba8 s = unpremultiply(c);
  const ImU32 want = IM_COL32(s.r, s.g, s.b, s.a);
  std::optional<Rect> box;
  for (int i = 0; i < d->CmdListsCount; ++i)
    for (const ImDrawVert& v : d->CmdLists[i]->VtxBuffer) {
      if (v.col != want) continue;
      const Rect at{{v.pos.x, v.pos.y}, {v.pos.x, v.pos.y}};
      box = box ? box->union_with(at) : at;
    }
  return box;
}

// The pill is as wide as its label plus 30 and 22 high, outlined and with
// the hand while hovered; a click opens the menu with the shown genre
// selected, a click on an entry picks it and closes the menu.
TEST(GameTypePickerDrawing, PillMenuAndPick) {
  const ThemePalette& p = kDarkPalette;
  for (std::optional<Genre> shown : {std::optional<Genre>(Genre::racing), std::optional<Genre>()}) {
    SCOPED_TRACE(shown ? "racing" : "no genre");
    UiRig rig;
    testing::PageHeadless h;
    auto draw = [&](Ui& ui) {
      ui.horizontal([&](Ui& row) {
        game_type_picker(row, shown, R"(D:\Games\Stellar\Drift.EXE)", rig.now - std::chrono::seconds(150), p, rig.ui);
      });
    };
    const Id menu = Id::make(kGameTypeMenu);
    h.pointer({370, 600}, false);
    ImDrawData* rest = h.frame(draw);
    const std::optional<Rect> pill = box_of(rest, p.ok_fill);
    ASSERT_TRUE(pill);
    float label_width = 0;
    h.frame([&](Ui& ui) {
      label_width = ui.ctx().layout(shown ? "Racing & sports" : "Pick a game type", {{11.5f, semibold_family()}, p.ok_text}).size.x;
    });
    EXPECT_NEAR(pill->width(), label_width + 30, 1.5);  // the inner edge of the smoothed outline
    EXPECT_NEAR(pill->height(), 22, 1.5);
    EXPECT_FALSE(box_of(rest, p.ok_border)) << "no outline at rest";
    EXPECT_FALSE(h.hand());

    h.pointer(pill->center(), false);
    h.frame(draw);
    ImDrawData* hovered = h.frame(draw);
    EXPECT_TRUE(box_of(hovered, p.ok_border)) << "the outline while hovered";
    EXPECT_TRUE(h.hand());

    h.click(pill->center(), draw);
    ASSERT_TRUE(h.ctx.is_popup_open(menu));
    ImDrawData* open = h.frame(draw);
    const std::optional<Rect> selected = box_of(open, h.ctx.style().visuals.selection.bg_fill);
    EXPECT_EQ(selected.has_value(), shown.has_value()) << "only the shown genre is selected";
    h.click(pill->center(), draw);  // a second click on the pill closes it
    EXPECT_FALSE(h.ctx.is_popup_open(menu));
    EXPECT_EQ(rig.rechecks(), 0);
    if (!selected) continue;

    // "MOBA", three entries above "Racing & sports" (entries and the caption
    // are one row height and the item spacing apart).
    h.click(pill->center(), draw);
    ASSERT_TRUE(h.ctx.is_popup_open(menu));
    const float step = selected->height() + h.ctx.style().spacing.item_spacing.y;
    h.click({selected->center().x, selected->center().y - 3 * step}, draw);
    EXPECT_FALSE(h.ctx.is_popup_open(menu));
    EXPECT_EQ(rig.config().user_genres, (std::map<std::string, Genre>{{"drift.exe", Genre::moba}}));
    EXPECT_EQ(rig.rechecks(), 1);
  }
}

}  // namespace
}  // namespace vorflux

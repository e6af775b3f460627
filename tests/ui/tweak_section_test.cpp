// The tweak cards out of view: they keep the room they took while the
// width stays, and are measured again once it changes.
#include "ui/tweak_section.hpp"

#include <gtest/gtest.h>

#include "support/headless_ui.hpp"
#include "ui/page_body.hpp"
#include "ui/ui_rig.hpp"

namespace vorflux {
namespace {

using namespace toolkit;
using testing::UiRig;

// One "System" section drawn on a screen of `size`; the section's height
// and the lowest vertex it painted.
struct SectionRun {
  testing::HeadlessUi h;
  UiRig rig;
  SectionRun() {
    for (Theme t : {Theme::Dark, Theme::Light}) apply_ui_style(h.ctx.style_of(t));
    rig.ui.expanded_tweaks = {"hags_on"};  // an open card wraps its texts too
  }
  std::pair<float, float> draw(Vec2 size) {
    float height = 0;
    ImDrawData* d = h.frame(
        [&](Ui& ui) {
          const float top = ui.cursor().min.y;
          draw_tweak_section(rig.ui, ui, "System", "Changed once, kept until you undo them.",
                             section_members(rig.ui.engine.catalog.tweak, TweakSection::system), std::nullopt);
          height = ui.cursor().min.y - top;
        },
        {size, std::nullopt, false});
    float lowest = 0;
    for (int i = 0; i < d->CmdListsCount; ++i)
      for (const ImDrawVert& v : d->CmdLists[i]->VtxBuffer) lowest = std::max(lowest, v.pos.y);
    return {height, lowest};
  }
};

TEST(TweakSectionCards, AWidthChangeMeasuresCardsOutOfViewAgain) {
  const Vec2 wide{380, 160}, narrow{230, 160};
  SectionRun fresh;
  fresh.draw(narrow);
  const float narrow_height = fresh.draw(narrow).first;

  SectionRun resized;
  resized.draw(wide);
  const auto [wide_height, wide_lowest] = resized.draw(wide);
  ASSERT_GT(wide_height, 2 * wide.y) << "most cards must lie out of view";
  EXPECT_LT(wide_lowest, wide_height / 2) << "cards out of view at an unchanged width are not laid out";
  ASSERT_GT(narrow_height, wide_height + 20) << "the narrow texts must wrap onto more lines";

  // The first frame at the new width already has the height a fresh page has.
  EXPECT_EQ(resized.draw(narrow).first, narrow_height);
  EXPECT_EQ(resized.draw(narrow).first, narrow_height);
  EXPECT_LT(resized.draw(narrow).second, narrow_height / 2);
}

}  // namespace
}  // namespace vorflux

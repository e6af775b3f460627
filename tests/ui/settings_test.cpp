// The Settings button's tooltip stays away while its popup is open, where
// it would cover the popup's first row.
#include "ui/settings.hpp"

#include <gtest/gtest.h>

#include "ui/headless.hpp"
#include "ui/ui_rig.hpp"

namespace vorflux {
namespace {

using namespace toolkit;
using testing::PageHeadless;
using testing::UiRig;

TEST(SettingsButton, NoTooltipWhileItsPopupIsOpen) {
  UiRig rig;
  PageHeadless h;
  bool tooltip = false;
  auto draw = [&](Ui& ui) {
    ui.horizontal([&](Ui& row) { row.with_layout(Layout::right_to_left(), [&](Ui& rtl) { draw_settings(rtl, rig.ui); }); });
    tooltip = ui.ctx().tooltip_shown_this_frame();
  };
  const Id popup = Id::make(kSettingsPopup);
  auto button = h.find_hand(380 - 14, 0, 40, draw);
  ASSERT_TRUE(button);
  auto hover_frames = [&] {
    int shown = 0;
    for (int i = 0; i < 5; ++i) {
      h.frame(draw);
      shown += tooltip;
    }
    return shown;
  };
  EXPECT_EQ(hover_frames(), 5) << "the tooltip shows while the popup is closed";

  h.click(*button, draw);  // the pointer stays on the button
  ASSERT_TRUE(h.ctx.is_popup_open(popup));
  EXPECT_EQ(hover_frames(), 0);

  h.click(*button, draw);
  ASSERT_FALSE(h.ctx.is_popup_open(popup));
  EXPECT_EQ(hover_frames(), 5);
}

}  // namespace
}  // namespace vorflux

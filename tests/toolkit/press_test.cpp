// A press held over several frames is still a click when it is released
// on the widget, and none when it is released elsewhere. The window runs
// frames while a button is held (the press's own and one more, and those
// of a picture that settles), so a click of a person spans several.
#include <gtest/gtest.h>

#include "support/headless_ui.hpp"
#include "toolkit/ui.hpp"

namespace vorflux::toolkit {
namespace {

TEST(HeldPress, IsAClickWhereItIsReleased) {
  struct Case {
    int held_frames;
    Vec2 release_at;
    bool clicked;
  };
  const Case cases[] = {
      {1, {50, 20}, true},
      {2, {50, 20}, true},
      {6, {50, 20}, true},
      {3, {150, 80}, false},  // dragged off before the release
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.held_frames << " frames held");
    ::vorflux::testing::HeadlessUi h;
    int clicks = 0;
    auto draw = [&](Ui& ui) { clicks += ui.interact({{10, 10}, {100, 40}}, Id::make("button"), Sense::click()).clicked; };
    h.pointer({50, 20}, false);
    h.frame(draw);
    h.pointer({50, 20}, true);
    for (int i = 0; i < c.held_frames; ++i) h.frame(draw);
    h.pointer(c.release_at, true);
    h.frame(draw);
    h.pointer(c.release_at, false);
    h.frame(draw);
    h.frame(draw);
    EXPECT_EQ(clicks, c.clicked ? 1 : 0);
  }
}

}  // namespace
}  // namespace vorflux::toolkit

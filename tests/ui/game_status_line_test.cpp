// The running game's status line drawn headless in both themes: while
// optimization is off it says so in the faint colour, without the green dot.
#include <gtest/gtest.h>

#include "toolkit/ui.hpp"
#include "ui/game_cards.hpp"
#include "ui/headless.hpp"
#include "ui/palette.hpp"
#include "ui/text_styles.hpp"

namespace vorflux {
namespace {

using namespace toolkit;
using testing::PageHeadless;

// Each of the four pairs of theme and state gets a fresh context, so nothing remembered for one
// pair reaches the next.
TEST(GameStatusLine, SaysWhetherTheGameIsOptimized) {
  for (Theme theme : {Theme::Dark, Theme::Light}) {
    for (bool paused : {true, false}) {
      SCOPED_TRACE(::testing::Message() << (theme == Theme::Dark ? "dark" : "light") << (paused ? " paused" : " on"));
      PageHeadless h;
      h.ctx.set_theme_preference(theme == Theme::Dark ? ThemePreference::Dark : ThemePreference::Light);
      const ThemePalette& p = palette_for(theme);
      Rect line;
      ImDrawData* d = h.frame([&](Ui& ui) {
        line = ui.horizontal([&](Ui& row) { game_status_line(row, paused, p); }).rect;
      });
      // As large as the default PageHeadless frame, so the colour checks below look at the whole
      // page.
      const Rect screen{{0, 0}, {380, 660}};
      const char* text = paused ? "Playing \u00b7 optimization off" : "Optimizing now";
      const Galley g = h.ctx.layout(text, caption_text(text, p.text).format(h.ctx.style()));
      // Running puts 10 points and one item spacing before the text: with a spacing of 8 the line
      // must be 18 wider than its text. Paused, it must be as wide as the text alone, within half
      // a point.
      const float dot = paused ? 0 : 10 + h.ctx.style().spacing.item_spacing.x;
      EXPECT_NEAR(line.width(), dot + g.size.x, 0.5f);
      EXPECT_EQ(PageHeadless::drew_color_in(d, screen, p.text_faint), paused);
      EXPECT_EQ(PageHeadless::drew_color_in(d, screen, p.ok_text), !paused);
      EXPECT_EQ(PageHeadless::drew_color_in(d, screen, p.accent), !paused);
    }
  }
}

}  // namespace
}  // namespace vorflux

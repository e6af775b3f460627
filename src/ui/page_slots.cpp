// Stand-ins for the "Game optimization" card and the home page until they
// are built: a plain card with the switch, and the waiting line.
#include "ui/page_body.hpp"
#include "ui/text_styles.hpp"
#include "ui/tweak_section.hpp"

namespace vorflux {

using namespace toolkit;

bool game_optimization_card(Ui& ui, const OptimizationCardInputs& in) {
  const ThemePalette& p = in.palette;
  Frame f;
  f.fill = p.card;
  f.stroke = {1, blend(p.border, p.ok_border, in.eased)};
  f.corner_radius = CornerRadius::same(16);
  f.inner_margin = {14, 12, 12, 12};
  bool clicked = false;
  f.show(ui, [&](Ui& card) {
    card.set_min_width(card.available_width());
    card.horizontal([&](Ui& row) {
      row.label(caption_text("Game optimization", in.on ? p.ok_text : p.text_faint), WrapMode::Extend);
      row.with_layout(Layout::right_to_left(), [&](Ui& rtl) {
        bool on = in.on;
        clicked = toggle_switch(rtl, Id::make("master-switch"), on).clicked;
      });
    });
  });
  return clicked;
}

void draw_home(Ui& ui, const HomeInputs& in) {
  ui.label(caption_text(in.game ? "Optimizing now" : "Waiting for a game", in.palette.text_faint), WrapMode::Extend);
  ui.label(RichText(in.game ? in.game->name : std::string("No game running")).family(semibold_family()).size(16),
           WrapMode::Wrap);
}

}  // namespace vorflux

/*
 * Splits the page into a header, a scroll area and a footer that stays in view. scroll_page draws
 * the header, prepares one PageInputs for the frame, and gives the scroll area the height that
 * remains above the footer. The inputs are a local that the body uses by reference while the
 * scroll area is shown.
 */
#include "ui/scroll_page.hpp"

#include "ui/actions.hpp"
#include "ui/controls.hpp"
#include "ui/page_body.hpp"
#include "ui/page_inputs.hpp"
#include "ui/palette.hpp"
#include "ui/settings.hpp"
#include "ui/text_styles.hpp"

namespace vorflux {

using namespace toolkit;

namespace {
constexpr float kBottomGroup = 56;  // separator, space and the footer row
}

void draw_header_bar(Ui& ui, AppState& app, const ThemePalette& palette) {
  const Response logo = ui.allocate_exact_size({30, 30}, Sense::hover_only());
  // Without a logo texture the 30 by 30 space stays reserved, so the name keeps its place.
  if (app.logo.id) ui.painter().image(app.logo, logo.rect, app.logo.uv);
  ui.add_space(4);
  ui.scope([&](Ui& name) {
    // Without spacing the two labels read as one word in two colours; the scope keeps this from
    // affecting the rest of the header.
    name.spacing_mut().item_spacing.x = 0;
    name.label(RichText("Vorf").family(heavy_family()).size(19).color(palette.text), WrapMode::Extend);
    name.label(RichText("lux").family(heavy_family()).size(19).color(palette.ok_text), WrapMode::Extend);
  });
  ui.with_layout(Layout::right_to_left(), [&](Ui& rtl) { draw_settings(rtl, app); });
}

void draw_footer(Ui& ui, AppState& app) {
  Response r = secondary_button(ui, "Restore all");
  r.on_hover_text("Undo every change Vorflux made");
  if (r.clicked) restore_all_action(app);
}

void scroll_page(Ui& ui, AppState& app, bool show_first_run_card) {
  ui.set_min_size(ui.available_size());
  const float page_width = ui.available_width();
  const ThemePalette& palette = current_palette(ui.ctx());
  ui.horizontal([&](Ui& row) { draw_header_bar(row, app, palette); });
  ui.add_space(12);

  PageInputs inputs = make_page_inputs(app, page_width, show_first_run_card);
  // With 600 left the body gets 544; with 40 it gets 0 instead of a negative height.
  const float height = std::max(ui.available_height() - kBottomGroup, 0.0f);
  ScrollArea::vertical_only()
      .auto_shrink(false, false)
      .with_max_height(height)
      .with_id(Id::make("page-scroll"))
      .show(ui, [&](Ui& body) { draw_page_body(body, inputs); });

  ui.vertical([&](Ui& bottom) {
    bottom.set_min_width(page_width);
    separator_line(bottom);
    bottom.add_space(10);
    bottom.horizontal([&](Ui& row) { draw_footer(row, app); });
  });
}

}  // namespace vorflux

/*
 * Sets the toolkit's spacing and text sizes for the interface, and builds its captions and
 * separator lines. The horizontal item spacing of 6 is also part of the fixed indent in
 * optimization_detail_text.
 */
#include "ui/text_styles.hpp"

#include <string>

#include "ui/palette.hpp"

namespace vorflux {

using namespace toolkit;

void apply_ui_style(Style& style) {
  Spacing& s = style.spacing;
  s.item_spacing = {6, 4};
  s.button_padding = {12, 6};
  s.interact_size.y = 22;
  s.menu_margin = Margin::same(10);
  style.text_styles[TextStyle::Small] = {11.5f, FontFamily::proportional()};
  style.text_styles[TextStyle::Body] = {13, FontFamily::proportional()};
  style.text_styles[TextStyle::Button] = {13, FontFamily::proportional()};
}

RichText caption_text(std::string_view text, Color32 color) {
  return RichText(std::string(text)).family(heavy_family()).size(9.5f).letter_spacing(1).color(color);
}

Response separator_line(Ui& ui) {
  const ThemePalette& palette = current_palette(ui.ctx());
  // Allocating the line as a widget one unit high makes the layout reserve room for it, so later
  // items start below it.
  Response r = ui.allocate_exact_size({ui.available_width(), 1}, Sense::hover_only());
  ui.painter().rect_filled(r.rect, {}, palette.line);
  return r;
}

}  // namespace vorflux

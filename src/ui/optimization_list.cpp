/*
 * Draws what the session did for a game: a headline with the number in force, then rows made of a
 * coloured tick and a title, with a second line where the item has a note. optimization_list sends
 * its items through optimization_row, which looks up the current palette and passes it to the
 * helpers that fill the horizontal rows. Nothing is kept between frames here.
 */
#include "ui/optimization_list.hpp"

#include <fmt/format.h>

#include "toolkit/color.hpp"
#include "ui/optimization_row_view.hpp"
#include "ui/text_styles.hpp"

namespace vorflux {

using namespace toolkit;

void optimizations_active_label(Ui& row, std::uint64_t active, const ThemePalette& p,
                                const std::optional<std::string>& genre_part) {
  row.label(RichText(fmt::format("{}", active)).family(FontFamily::named("heavy")).size(15).color(p.ok_text));
  row.label(RichText("optimizations active").family(semibold_family()).size(13).color(p.text));
  if (!genre_part) return;
  row.with_layout(Layout::right_to_left(), [&](Ui& rtl) { rtl.label(RichText(*genre_part).small().color(p.text_muted)); });
}

// A skipped item gets the tick as well, in the warn colour instead of the ok colour. Without a
// hover text the function stops after the title, so such a row is not made focusable here.
void skipped_tip_row(Ui& row, const Optimization& item, const ThemePalette& p, bool game_specific) {
  const OptimizationRowView v = optimization_row_view(item);
  const Color32 c = v.skipped ? p.warn_text : p.ok_text;
  Response mark = row.allocate_exact_size({16, 16}, Sense::hover_only());
  const Vec2 m = mark.rect.center();
  row.painter().circle_filled(m, 7.5f, multiply(c, 0.14f));
  // The tick's corners are offsets from the mark's centre: with the centre at (8, 8) they fall at
  // (4.8, 8.2), (7.2, 10.5) and (11.4, 5.8).
  const Vec2 tick[] = {m + Vec2{-3.2f, 0.2f}, m + Vec2{-0.8f, 2.5f}, m + Vec2{3.4f, -2.2f}};
  row.painter().line(tick, {1.6f, c});
  RichText title(v.title);
  if (game_specific)
    title.family(semibold_family()).size(12);
  else
    title.size(11.5f);
  Response r = row.label(title.color(p.text));
  if (!v.hover) return;
  // The keyboard reaches the hover text too: the row, mark and title, takes
  // the focus and shows the text while focused.
  r = row.interact(mark.rect.union_with(r.rect), optimization_row_id(item), Sense::focusable());
  r.on_hover_text(*v.hover);
}

Id optimization_row_id(const Optimization& item) { return Id::make("optimization").with(item.id); }

void optimization_detail_text(Ui& row, const std::string& note, const ThemePalette& p) {
  row.add_space(22);  // the mark and the spacing after it: the note starts under the title
  row.label(RichText(note).small().color(p.text_muted));
}

void optimization_row(Ui& ui, const Optimization& item, bool game_specific) {
  const ThemePalette& p = current_palette(ui.ctx());
  ui.horizontal([&](Ui& row) { skipped_tip_row(row, item, p, game_specific); });
  if (item.note) ui.horizontal([&](Ui& row) { optimization_detail_text(row, *item.note, p); });
}

void optimization_list(Ui& ui, Id seed, const std::vector<Optimization>& general) {
  ui.indent(seed.with("list"), [&](Ui& block) {
    for (const Optimization& item : general) optimization_row(block, item, false);
  });
}

}  // namespace vorflux

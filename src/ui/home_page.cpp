/*
 * Draws the home card's content for one frame: the running game when there is one, otherwise the
 * waiting state. Each branch asks for a view in which texts and blocks are already decided, then
 * draws the optional parts that are set. The stat tiles and the frame rate comparison serve both
 * branches. The waiting branch also reads the shared runtime state, so it has a lock to take.
 */
#include "ui/home_page.hpp"

#include "ui/game_cards.hpp"
#include "ui/optimization_list.hpp"
#include "ui/text_styles.hpp"
#include "ui/tweak_section.hpp"

namespace vorflux {

using namespace toolkit;

namespace {

void draw_waiting(Ui& ui, const ThemePalette& p, AppState& app, std::size_t installed_count) {
  ui.horizontal([&](Ui& row) { waiting_card(row, p); });
  std::optional<RecordedSession> last;
  {
    // The session is copied under the lock, so formatting and drawing run after it is released.
    auto state = app.runtime_state->lock();
    last = state->last_session;
  }
  const WaitingView v = waiting_view(last, installed_count);
  if (v.last_game) {
    ui.add_space(10);
    ui.horizontal([&](Ui& row) { last_game_card(row, p, v.last_game->name); });
    ui.add_space(2);
    stat_tiles_row(ui, v.last_game->tiles);
    // The comparison sits inside the last-game block because it belongs to that game's figures.
    if (v.last_game->comparison) fps_comparison(ui, *v.last_game->comparison);
  }
  if (v.found_line) {
    ui.add_space(8);
    ui.label(RichText(*v.found_line).small().color(p.text_muted));
  }
}

void tip_box(Ui& ui, const ThemePalette& p, const std::string& tip) {
  Frame box;
  box.fill = p.inset;
  box.corner_radius = CornerRadius::same(10);
  box.inner_margin = Margin::symmetric(10, 8);
  box.show(ui, [&](Ui& in) {
    // Without this minimum a short tip would not be sure to stretch the box to the full width.
    in.set_min_width(in.available_width());
    in.horizontal_wrapped([&](Ui& row) { tip_row(row, p, tip); });
  });
}

void draw_running(Ui& ui, const RunningGame& game, const ThemePalette& p, AppState& app, bool paused) {
  ui.horizontal([&](Ui& row) { current_game_card(row, game, app, p, paused); });
  // The view is built anew on each call, so nothing drawn below depends on an earlier frame.
  const RunningView v = running_view(game, app.known_games);
  if (v.pick_type_hint) {
    ui.add_space(4);
    ui.label(RichText("Pick its type for extra optimizations").small().color(p.warn_text));
  }
  if (v.tiles) {
    ui.add_space(10);
    stat_tiles_row(ui, *v.tiles);
    if (v.comparison) fps_comparison(ui, *v.comparison);
  }
  ui.add_space(10);
  separator_line(ui);
  ui.add_space(8);
  const OptimizationsView& o = v.optimizations;
  ui.horizontal([&](Ui& row) { optimizations_active_label(row, o.active, p, o.genre_part); });
  ui.add_space(2);
  for (const Optimization& item : o.game_specific) optimization_row(ui, item, true);
  if (!o.general.empty()) {
    // The id comes from a constant and not from the header text, whose count can differ between
    // games; the section therefore stays open or closed when the count changes.
    const Id section = Id::make(kGeneralSection);
    collapsing_section(
        ui, section, false, [&](Ui& header) { header.label(RichText(o.general_header).small().color(p.text_muted)); },
        [&](Ui& body) { optimization_list(body, section, o.general); });
  }
  if (v.purge_line) ui.label(RichText(*v.purge_line).small().color(p.text_muted));
  if (v.tip) {
    ui.add_space(6);
    tip_box(ui, p, *v.tip);
  }
}

}  // namespace

void draw_home(Ui& ui, const HomeInputs& in) {
  ui.set_min_width(ui.available_width());
  if (in.game)
    draw_running(ui, *in.game, in.palette, in.app, in.paused);
  else
    draw_waiting(ui, in.palette, in.app, in.installed_count);
}

void stat_tile(const Painter& painter, const Rect& rect, const StatTile& tile, bool first, const ThemePalette& p) {
  painter.rect_filled(rect, CornerRadius::same(10), p.inset);
  // The value hangs from the top edge and the caption stands on the bottom edge, so both keep an
  // inset of 8 whatever their text heights.
  painter.text(rect.min + Vec2{10, 8}, Align2::left_top(), tile.value, {22, FontFamily::named("heavy")},
               first ? p.ok_text : p.text);
  painter.text({rect.left() + 10, rect.bottom() - 8}, {Align::Min, Align::Max}, tile.caption,
               {9, semibold_family()}, p.text_muted);
}

void stat_tiles_row(Ui& ui, const StatTiles& tiles) {
  const ThemePalette& p = current_palette(ui.ctx());
  // Three tiles share the width left after two gaps of 6. At 312 available each tile is 100 wide,
  // and they start at 0, 106 and 212.
  const float w = (ui.available_width() - 12) / 3;
  Rect row = ui.allocate_exact_size({3 * w + 12, 54}, Sense::hover_only()).rect;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    Rect tile = Rect::from_min_size({row.left() + static_cast<float>(i) * (w + 6), row.top()}, {w, 54});
    // The index goes into the id so that the tiles of a row do not share one.
    ui.interact(tile, ui.make_persistent_id("tile").with(uint64_t{i}), Sense::hover_only());
    // Only the painting is skipped for a tile out of view; its space and its interaction are
    // already registered.
    if (ui.is_rect_visible(tile)) stat_tile(ui.painter(), tile, tiles[i], i == 0, p);
  }
}

void fps_comparison_rows(Ui& row, const ComparisonView& c, const ThemePalette& p) {
  // Both badges choose their colours separately, so a higher average can stand in ok colours
  // beside a lower 1% low in warn colours.
  for (const ChangeBadge* b : {&c.average, &c.low1})
    badge(row, b->text, b->drop ? p.warn_text : p.ok_text, b->drop ? p.warn_fill : p.ok_fill);
  row.label(RichText(c.sessions_line).small().color(p.text_muted));
}

void fps_comparison(Ui& ui, const ComparisonView& comparison) {
  const ThemePalette& p = current_palette(ui.ctx());
  ui.add_space(4);
  ui.horizontal_wrapped([&](Ui& row) { fps_comparison_rows(row, comparison, p); });
}

void last_game_card(Ui& row, const ThemePalette& p, const std::string& name) {
  row.label(caption_text("Last game", p.text_faint));
  row.label(RichText(name).small().color(p.text));
}

void tip_row(Ui& row, const ThemePalette& p, const std::string& tip) {
  row.label(caption_text("Tip", p.ok_text));
  row.label(RichText(tip).small().color(p.text_muted));
}

}  // namespace vorflux

/*
 * Draws the home page's first card, either for a running game or for the wait until one starts.
 * Both versions put a square on the left and a column of text beside it. The game's square shows
 * its icon, or the accent surface when there is no texture, and the waiting square shows an emblem
 * built from lines and polygons. The caller picks the card and passes in the paused flag, which
 * changes only the status line.
 */
#include "ui/game_cards.hpp"

#include "toolkit/color.hpp"
#include "ui/controls.hpp"
#include "ui/game_type_picker.hpp"
#include "ui/icon_textures.hpp"
#include "ui/text_styles.hpp"

namespace vorflux {

using namespace toolkit;

namespace {

// Shared by both cards, as is the gap of 4 after it, so the text starts at the same place in
// either.
constexpr Vec2 kSquare{52, 52};

void game_icon(Ui& row, const RunningGame& game, AppState& app, const ThemePalette& p) {
  auto texture = game_icon_texture(app.icon_textures, row.ctx(), game.exe_path, game.icon);
  Rect sq = row.allocate_exact_size(kSquare, Sense::hover_only()).rect;
  const Painter& painter = row.painter();
  // The halo reaches past the square and has to be painted before it, or it would tint the icon.
  painter.rect_blurred(sq.expand(2), CornerRadius::same(14), multiply(p.accent, 0.35f), 18);
  if (texture) {
    // Shows through wherever the icon is transparent.
    painter.rect_filled(sq, CornerRadius::same(12), p.inset);
    painter.image(*texture, sq, {{0, 0}, {1, 1}}, Color32::white(), CornerRadius::same(12));
  } else {
    accent_fill(painter, sq, 12);
  }
  painter.rect_stroke(sq, CornerRadius::same(12), {1, p.sheen});
}

// The emblem on a 32-unit grid over the square.
void waiting_emblem(const Painter& painter, const Rect& sq, const ThemePalette& p) {
  painter.rect_filled(sq, CornerRadius::same(12), p.inset);
  painter.rect_stroke(sq, CornerRadius::same(12), {1, p.border});
  // For the 52 wide square one grid unit is 1.625, so the grid point (6.25, 10.75) lands about
  // (10.16, 17.47) from the corner.
  const float u = sq.width() / 32;
  auto at = [&](float x, float y) { return sq.min + Vec2{x * u, y * u}; };
  const Color32 c = p.text_faint;
  struct Stroke3 {
    float x0, x1, y, share;
  };
  // Three lines to the left of the shape, each with its own share of the colour's strength.
  for (Stroke3 s : {Stroke3{6.25f, 11.5f, 10.75f, 0.55f}, Stroke3{4.75f, 10.75f, 14.25f, 0.8f},
                    Stroke3{7.25f, 10, 17.75f, 0.4f}})
    painter.line_segment(at(s.x0, s.y), at(s.x1, s.y), {1.6f * u, multiply(c, s.share)});
  // The outline bends inward where the upper part meets the wider lower one, so it is split into
  // two convex pieces that share the edge at 18.6.
  const Vec2 upper[] = {at(14.6f, 5), at(20.4f, 5), at(17.2f, 18.6f), at(11.34f, 18.6f)};
  painter.convex_polygon(upper, c);
  const Vec2 lower[] = {at(11.34f, 18.6f), at(26.6f, 18.6f), at(25.2f, 25), at(9.8f, 25)};
  painter.convex_polygon(lower, c);
}

}  // namespace

void game_status_line(Ui& row, bool paused, const ThemePalette& p) {
  // The paused line has no dot, so it returns before space for one is taken.
  if (paused) {
    row.label(caption_text("Playing \u00b7 optimization off", p.text_faint));
    return;
  }
  Rect dot = row.allocate_exact_size({10, 10}, Sense::hover_only()).rect;
  row.painter().circle_filled(dot.center(), 5, p.ok_fill);
  // Painted over the larger disc, which leaves a ring 2.2 wide around the accent centre.
  row.painter().circle_filled(dot.center(), 2.8f, p.accent);
  row.label(caption_text("Optimizing now", p.ok_text));
}

void current_game_card(Ui& row, const RunningGame& game, AppState& app, const ThemePalette& p, bool paused) {
  game_icon(row, game, app, p);
  row.add_space(4);
  row.vertical([&](Ui& col) {
    col.horizontal([&](Ui& line) { game_status_line(line, paused, p); });
    col.label(RichText(game.name).family(semibold_family()).size(17).color(p.text));
    // The picker is handed the game's path and start time along with its genre, and gets its own
    // horizontal line under the name.
    col.horizontal([&](Ui& line) { game_type_picker(line, game.genre, game.exe_path, game.started, p, app); });
  });
}

void waiting_card(Ui& row, const ThemePalette& p) {
  Rect sq = row.allocate_exact_size(kSquare, Sense::hover_only()).rect;
  waiting_emblem(row.painter(), sq, p);
  row.add_space(4);
  row.vertical([&](Ui& col) {
    col.label(caption_text("Waiting for a game", p.text_faint));
    col.label(RichText("No game running").family(semibold_family()).size(16).color(p.text));
    col.label(RichText("Start a game. Vorflux detects it and optimizes while you play.").small().color(p.text_muted));
  });
}

}  // namespace vorflux

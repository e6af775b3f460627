#include "ui/game_type_picker.hpp"

#include "ui/actions.hpp"
#include "ui/game_type_view.hpp"
#include "ui/text_styles.hpp"
#include "ui/tweak_section.hpp"
#include "util/exe_key.hpp"

namespace vorflux {

using namespace toolkit;

namespace {

// The pill; returns its response.
Response genre_pill(Ui& row, std::string_view label, const ThemePalette& p) {
  const FontId font{11.5f, semibold_family()};
  Galley text = row.ctx().layout(label, {font, p.ok_text});
  Response r = row.allocate_exact_size({text.size.x + 30, 22}, Id::make(kGameTypeMenu).with("pill"), Sense::click());
  if (r.hovered) row.ctx().set_cursor_icon(CursorIcon::PointingHand);
  if (!row.is_rect_visible(r.rect)) return r;
  const Painter& painter = row.painter();
  const Rect& rect = r.rect;
  painter.rect_filled(rect, CornerRadius::same(99), p.ok_fill);
  if (r.hovered) painter.rect_stroke(rect, CornerRadius::same(99), {1, p.ok_border});
  const float c = rect.center().y;
  painter.galley({rect.left() + 10, c - text.size.y / 2}, text);
  const Vec2 chevron[] = {{rect.right() - 15, c - 1.5f}, {rect.right() - 12, c + 1.5f}, {rect.right() - 9, c - 1.5f}};
  painter.line(chevron, {1.4f, p.ok_text});
  return r;
}

}  // namespace

void pick_game_type_action(AppState& app, std::string_view exe_path, Genre genre) {
  std::string key = exe_key(exe_path);
  {
    // The inner scope releases the config lock before the save and the recheck are called.
    auto config = app.config->lock();
    config->user_genres[key] = genre;
  }
  save_config_or_notify(app);
  send_recheck(app);
}

void game_type_picker(Ui& row, std::optional<Genre> genre, const std::string& exe_path, AppClock::time_point started,
                      const ThemePalette& palette, AppState& app) {
  const Id menu = Id::make(kGameTypeMenu);
  Response pill = genre_pill(row, game_type_pill_label(genre), palette);
  if (pill.clicked) row.ctx().toggle_popup(menu);
  std::optional<Genre> picked;
  popup_below_widget(row, menu, pill, 0, [&](Ui& list) {
    list.label(caption_text("Game type", palette.text_faint));
    for (Genre g : kGenreOrder) {
      const std::string label(genre_label(g));
      if (list.selectable_label(genre == g, RichText(label), menu.with(label)).clicked) picked = g;
    }
  });
  row.label(RichText(minutes_played_label(started, app_now(app))).color(palette.text_muted));
  if (picked) pick_game_type_action(app, exe_path, *picked);
}

}  // namespace vorflux

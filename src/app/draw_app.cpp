/*
 * Draws one frame of the window from the shared records and the current notice. draw_app first
 * turns a background message into a notice, then paints the background and the page, and handles
 * the toast last, so a notice set earlier in the frame can already show. Runtime state and config
 * are read under short locks that end before any drawing. The toast keeps no timer: its opacity
 * follows from the notice's time stamp and the frame's `now`, so it needs new frames while it
 * shows.
 */
#include "app/draw_app.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "ui/scroll_page.hpp"

namespace vorflux {

using namespace toolkit;

float toast_age(AppClock::time_point now, AppClock::time_point at) {
  if (now <= at) return 0;
  const auto d = now - at;
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(d);
  // Only the part beyond the whole seconds is counted in nanoseconds: 2.25 s gives 2 + 250,000,000
  // / 1e9.
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(d - whole);
  return static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9f;
}

std::optional<float> toast_alpha(float age) {
  if (age >= kToastSeconds) return std::nullopt;
  // The lower ramp wins: at 0.1 s the fade-in gives 0.5, at 3 s it is capped at 1, and at 5.8 s
  // the fade-out gives 0.2 / 0.4 = 0.5.
  const float in = std::min(age / kToastFadeIn, 1.0f);
  const float out = (kToastSeconds - age) / kToastFadeOut;
  return std::clamp(std::min(in, out), 0.0f, 1.0f);
}

// Runs from 62 at opacity 0 to 70 at 1, so the toast slides up 8 units as it appears and back down
// as it fades.
float toast_offset(float alpha) { return 70 - (1 - alpha) * 8; }

namespace {

// Takes the background threads' messages when the revision moved; the
// first becomes an error notice. Returns whether a game is current.
bool take_messages(AppState& app, AppClock::time_point now) {
  bool game = false;
  std::vector<std::string> messages;
  {
    auto state = app.runtime_state->lock();
    game = state->current_game.has_value();
    // The game flag is returned even when nothing is new, as draw_app needs it in every frame.
    if (state->revision == app.last_revision) return game;
    app.last_revision = state->revision;
    messages = std::exchange(state->messages, {});
  }
  // The list can be empty although the revision moved: take_recheck_answers empties it without
  // touching last_revision.
  if (!messages.empty()) set_notice(app, std::move(messages.front()), false, now);
  return game;
}

void paint_background(Ui& ui, const ThemePalette& palette) {
  const Rect area = ui.max_rect();
  ui.painter().rect_filled(area, {}, palette.background);
  const Vec2 corner = area.min;
  const Rect glow{{corner.x - 90, corner.y - 70}, {corner.x + 210, corner.y + 50}};
  ui.painter().rect_blurred(glow, CornerRadius::same(60), palette.accent_tint, 150);
}

void draw_toast(Ui& ui, const Notice& notice, float alpha, const ThemePalette& palette) {
  Context& ctx = ui.ctx();
  Area(Id::make("vorflux.toast"))
      .anchor(Align2::center_bottom(), {0, -toast_offset(alpha)})
      .set_interactable(false)
      .show(ctx, [&](Ui& area) {
        area.set_opacity(alpha);
        Frame card;
        card.fill = palette.card;
        card.stroke = {1, notice.ok ? palette.ok_border : multiply(palette.error, 0.5f)};
        card.corner_radius = CornerRadius::same(14);
        card.inner_margin = {14, 14, 10, 10};
        card.shadow = {{0, 8}, 24, 0, palette.shadow};
        card.show(area, [&](Ui& content) {
          content.set_max_width(kToastMaxWidth);
          content.horizontal([&](Ui& row) { notice_row(row, palette, notice); });
        });
      });
  // Keeps frames coming without input, so the fade advances and the toast ends.
  ctx.request_repaint();
}

}  // namespace

void notice_row(Ui& row, const ThemePalette& palette, const Notice& notice) {
  Response dot = row.allocate_exact_size({8, 8}, Sense::hover_only());
  row.painter().circle_filled(dot.rect.center(), 3, notice.ok ? palette.accent : palette.error);
  row.label(RichText(notice.text).small().color(palette.text), WrapMode::Wrap);
}

void draw_app(AppState& app, Ui& ui, AppClock::time_point now) {
  app.window_visible = ui.ctx().window_visible();
  const bool game = take_messages(app, now);
  bool show_first_run_card = false;
  {
    auto config = app.config->lock();
    show_first_run_card = !config->first_run_done;
  }
  const ThemePalette& palette = current_palette(ui.ctx());
  paint_background(ui, palette);

  Frame page = Frame::none();
  page.inner_margin = {16, 16, 14, 12};
  page.show(ui, [&](Ui& inner) { scroll_page(inner, app, show_first_run_card); });

  // A waiting notice is stamped in the first frame drawn while the window is visible, so its time
  // does not run out unseen.
  if (app.notice && app.notice->waiting && app.window_visible) {
    app.notice->at = now;
    app.notice->waiting = false;
  }
  if (app.notice && !app.notice->waiting) {
    if (auto alpha = toast_alpha(toast_age(now, app.notice->at))) draw_toast(ui, *app.notice, *alpha, palette);
  }
  if (game) ui.ctx().request_repaint_after(std::chrono::seconds(1));
}

}  // namespace vorflux

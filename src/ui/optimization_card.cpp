#include "ui/optimization_card.hpp"

#include <cmath>
#include <numbers>

#include "toolkit/color.hpp"
#include "ui/controls.hpp"
#include "ui/optimization_card_motion.hpp"
#include "ui/text_styles.hpp"

namespace vorflux {

using namespace toolkit;
namespace cm = card_motion;

namespace {

// Draws an arc of radius 7 that is open at the top, with a short stroke through the gap. With y
// pointing down, the angle -pi/2 is the top; leaving out 0.62 radians on each side makes a gap of
// about 71 degrees. The 25 points form 24 segments, hence the division by kPoints - 1.
void power_symbol(const Painter& painter, Vec2 c, Color32 color) {
  constexpr int kPoints = 25;
  constexpr float kFrom = -std::numbers::pi_v<float> / 2 + 0.62f;
  constexpr float kTo = 3 * std::numbers::pi_v<float> / 2 - 0.62f;
  Vec2 arc[kPoints];
  for (int i = 0; i < kPoints; ++i) {
    float a = kFrom + (kTo - kFrom) * static_cast<float>(i) / (kPoints - 1);
    arc[i] = c + Vec2{7 * std::cos(a), 7 * std::sin(a)};
  }
  painter.line(arc, {2, color});
  painter.line_segment(c + Vec2{0, -8.5f}, c + Vec2{0, -1.5f}, {2, color});
}

// The 72 x 38 pill switch; q is the eased on-value.
Response pill_switch(Ui& ui, const ThemePalette& p, float q, bool on, float elapsed) {
  Response r = ui.allocate_exact_size(cm::kSwitchSize, Id::make("game-optimization-switch"), Sense::click());
  if (r.hovered) ui.ctx().set_cursor_icon(CursorIcon::PointingHand);
  if (!ui.is_rect_visible(r.rect)) return r;
  const Painter& painter = ui.painter();
  const Rect track = r.rect;
  const CornerRadius round = CornerRadius::same(19);
  painter.rect_filled(track, round, p.toggle_off);
  painter.rect_stroke(track, round, {1, r.hovered ? p.ok_border : p.border});
  const Vec2 knob = cm::knob_center(track, q);
  if (q > 0) {
    painter.rect_blurred(track.translate({0, 3}), round, multiply(p.accent, 0.45f * q), 16);
    accent_fill(painter.with_clip_rect({track.min, {knob.x + 19, track.max.y}}), track, 19);
  }
  if (on && elapsed < cm::kRingSeconds) {
    for (float start : cm::kRingStarts)
      if (auto ring = cm::ring_at(elapsed, start))
        painter.circle_stroke(knob, ring->radius, {ring->width, multiply(p.accent, ring->alpha)});
  }
  const Rect knob_rect = Rect::from_center_size(knob, cm::knob_size(q));
  painter.rect_blurred(knob_rect.translate({0, 2}), CornerRadius::same(15), {0, 0, 0, 70}, 6);
  painter.rect_filled(knob_rect, CornerRadius::same(15), Color32::white());
  power_symbol(painter, knob, cm::power_symbol_color(ui.ctx().theme() == Theme::Light, q));
  return r;
}

void streaks_and_sweep(const Painter& card_painter, const Rect& card, const ThemePalette& p, bool on, float elapsed) {
  // Written as a negation so that an elapsed time that is not a number also draws nothing.
  if (!(elapsed < cm::kStreakSeconds)) return;
  // Clipping one unit inside the card keeps the effects off its border stroke.
  const Painter painter = card_painter.with_clip_rect(card.shrink(1));
  const float t = elapsed / cm::kStreakSeconds;
  // Switching off shows the sweep alone; the return keeps the streaks for switching on.
  if (!on) {
    const cm::Sweep s = cm::sweep_at(t, card);
    painter.rect_filled(s.rect, CornerRadius::same(16), multiply(p.background, s.alpha));
    return;
  }
  for (const cm::Streak& streak : cm::kStreaks) {
    const cm::StreakShape s = cm::streak_at(t, streak, card);
    const Color32 head = multiply(p.accent, s.alpha);
    // Corners and colours are paired by index: the two tail corners are transparent and the two
    // head corners coloured, which makes the tail fade out to the left.
    const Vec2 corners[4] = {{s.head.x - s.length, s.head.y - 1.5f},
                             {s.head.x, s.head.y - 1.5f},
                             {s.head.x, s.head.y + 1.5f},
                             {s.head.x - s.length, s.head.y + 1.5f}};
    const Color32 colors[4] = {Color32::transparent(), head, head, Color32::transparent()};
    painter.gradient_quad(corners, colors);
    // The dot of radius 2 rounds off the head of the 3 high quad.
    painter.circle_filled(s.head, 2, head);
  }
}

}  // namespace

void optimization_card_content(Ui& ui, const ThemePalette& p, float e, bool on, std::uint64_t count, bool& clicked,
                               float elapsed) {
  ui.horizontal([&](Ui& row) {
    // Reserves the 72 of the switch and a gap of 12, so long text cannot run under it.
    const float column_width = row.available_width() - 84;
    row.vertical([&](Ui& col) {
      col.set_max_width(column_width);
      col.label(caption_text("Game optimization", blend(p.text_faint, p.ok_text, e)));
      col.label(RichText(cm::state_line(on, e, count))
                    .family(heavy_family())
                    .size(17)
                    .color(blend(p.text_muted, p.text, e)));
      col.label(RichText(on ? "Applied now and every time a game starts."
                            : "Nothing is changed. Your settings are kept for later.")
                    .small()
                    .color(p.text_muted));
    });
    // Laying out from the right puts the switch against the card's right edge, whatever the column
    // beside it measures.
    row.with_layout(Layout::right_to_left(), [&](Ui& rtl) {
      // The flag is only ever set here, never cleared, so the caller has to start it at false.
      if (pill_switch(rtl, p, e, on, elapsed).clicked) clicked = true;
    });
  });
}

bool game_optimization_card(Ui& ui, const OptimizationCardInputs& in) {
  const ThemePalette& p = in.palette;
  Frame frame;
  frame.fill = p.card;
  frame.stroke = {1, blend(p.border, p.ok_border, in.eased)};
  frame.corner_radius = CornerRadius::same(16);
  frame.shadow = {{0, 8}, 24, 0, p.shadow};
  frame.inner_margin = {14, 12, 12, 12};
  // The halo lies under the card: only its spill around and below shows.
  if (in.eased > 0)
    frame.backdrop = [&](const Painter& painter, const Rect& card) {
      // The callback holds references to this call's inputs, so it must not be run after the
      // function returns.
      painter.rect_blurred(cm::halo_rect(card), CornerRadius::same(16), multiply(p.accent, 0.16f * in.eased), 28);
    };
  bool clicked = false;
  Response card = frame.show(ui, [&](Ui& in_card) {
    in_card.set_min_width(in_card.available_width());
    optimization_card_content(in_card, p, in.eased, in.on, in.count, clicked, in.elapsed);
  });
  // Comes after the frame is shown because it needs the card's final rectangle and has to lie over
  // the content.
  streaks_and_sweep(ui.painter(), card.rect, p, in.on, in.elapsed);
  // One second outlasts the longest effect, the rings at 0.9, so a frame without any effect is
  // still drawn at the end.
  if (in.elapsed < cm::kAnimateSeconds) ui.ctx().request_repaint();
  return clicked;
}

}  // namespace vorflux

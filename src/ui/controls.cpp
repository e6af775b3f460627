/*
 * Draws the page's buttons, check box and segmented choice straight onto the painter. Buttons and
 * segments register their click area before painting, so hover shows in the same frame, while the
 * check box paints its row first and then makes the whole row clickable. Values stay with the
 * caller: the check box flips the one it was handed, and the choice only reports what was picked.
 * accent_fill gives the primary button and the ticked box their shared surface.
 */
#include "ui/controls.hpp"

#include <algorithm>
#include <cmath>

#include "ui/text_styles.hpp"

namespace vorflux {

using namespace toolkit;

namespace {

// How long the primary button's hover fade takes, in seconds.
constexpr float kHoverSeconds = 0.12f;

Color32 half(Color32 c) { return multiply(c, 0.5f); }

}  // namespace

// At t = 0 this gives 0.30 and 0, at 0.5 it gives 0.425 and 14, at 1 it gives 0.55 and 28. Keep t
// within 0 to 1, since the light has to fit a byte.
PrimaryLook primary_look(float t) {
  return {0.30f + 0.25f * t, static_cast<std::uint8_t>(28.0f * t)};
}

void accent_fill(const Painter& painter, const Rect& rect, float radius) {
  // Rounded, then held to 0 to 255: 9.6 becomes 10 and -2 becomes 0.
  const CornerRadius r = CornerRadius::same(std::clamp(std::round(radius), 0.0f, 255.0f));
  if (std::optional<TextureHandle> mint = painter.ctx().texture("mint")) {
    painter.image(*mint, rect, {{0.25f, 0.25f}, {0.75f, 0.75f}}, Color32::white(), r);
    return;
  }
  painter.rect_filled(rect, r, {61, 220, 151, 255});
}

Response primary_button(Ui& ui, std::string_view text) {
  const ThemePalette& p = current_palette(ui.ctx());
  Galley g = ui.layout_text(RichText(std::string(text)).family(semibold_family()).size(13).color(p.on_accent));
  const Rect space = ui.allocate_space({g.size.x + 30, 34});
  // The layout may hand out more room than was asked for; the button keeps its own size and sits
  // in the middle of it.
  const Rect rect = Align2::center_center().align_size_within({g.size.x + 30, 34}, space);
  const Id id = Id::make("primary").with(text);
  Response r = ui.interact(rect, id, Sense::click());
  r.on_hover_cursor(CursorIcon::PointingHand);
  // Runs before the visibility test, so the fade keeps following the hover state while the button
  // is scrolled out of view.
  const float t = ui.ctx().animate_bool(id.with("hover"), r.hovered, kHoverSeconds);
  if (!ui.is_rect_visible(rect)) return r;
  const Painter& paint = ui.painter();
  const PrimaryLook look = primary_look(t);
  // Painted first so that the button covers most of it. The shape is 6 narrower on each side and
  // reaches 4 below the bottom edge, so the glow appears mainly underneath.
  paint.rect_blurred({{rect.left() + 6, rect.top() + 8}, {rect.right() - 6, rect.bottom() + 4}},
                     CornerRadius::same(12), multiply(p.accent, look.halo_alpha), 16);
  accent_fill(paint, rect, 10);
  // Lies over the accent fill and under the text; at rest the light is 0 in all four channels.
  paint.rect_filled(rect, CornerRadius::same(10), {look.light, look.light, look.light, look.light});
  if (r.pressed) paint.rect_filled(rect, CornerRadius::same(10), {0, 0, 0, 26});
  paint.line_segment({rect.left() + 8, rect.top() + 0.5f}, {rect.right() - 8, rect.top() + 0.5f},
                     {1, {60, 60, 60, 60}});
  paint.galley(rect.center() - g.size / 2, g);
  return r;
}

Response secondary_button(Ui& ui, std::string_view text) {
  const ThemePalette& p = current_palette(ui.ctx());
  Galley g = ui.layout_text(RichText(std::string(text)).family(semibold_family()).size(13).color(p.text));
  const Rect space = ui.allocate_space({g.size.x + 28, 34});
  const Rect rect = Align2::center_center().align_size_within({g.size.x + 28, 34}, space);
  Response r = ui.interact(rect, Id::make("secondary").with(text), Sense::click());
  r.on_hover_cursor(CursorIcon::PointingHand);
  if (!ui.is_rect_visible(rect)) return r;
  const Painter& paint = ui.painter();
  // There is no fade here: fill and border switch at once with the hover flag.
  paint.rect(rect, CornerRadius::same(10), r.hovered ? p.card_hover : p.card,
             {1, r.hovered ? p.ok_border : p.border});
  paint.galley(rect.center() - g.size / 2, g);
  return r;
}

void check_box_row(Ui& ui, bool value, const ThemePalette& p, std::string_view label, WrapMode wrap) {
  // The box itself senses no clicks; labelled_check_box puts one click area over the box and its
  // label.
  const Response box = ui.allocate_exact_size({16, 16}, Sense::hover_only());
  const Painter& paint = ui.painter();
  const Rect r = box.rect;
  if (value) {
    accent_fill(paint, r, 5);
    const Vec2 c = r.center();
    // Offsets from the centre of the box. In a box at the origin the centre is (8, 8) and the tick
    // runs (4.5, 8.2), (7, 10.7), (11.8, 5.5).
    const Vec2 mark[] = {c + Vec2{-3.5f, 0.2f}, c + Vec2{-1.0f, 2.7f}, c + Vec2{3.8f, -2.5f}};
    paint.line(mark, {1.8f, p.on_accent});
  } else {
    paint.rect(r, CornerRadius::same(5), p.card, {1.2f, p.text_faint});
  }
  ui.label(RichText(std::string(label)).color(p.text), wrap);
}

Response labelled_check_box(Ui& ui, bool& value, std::string_view label, WrapMode wrap) {
  const ThemePalette& p = current_palette(ui.ctx());
  Response row = ui.horizontal([&](Ui& line) { check_box_row(line, value, p, label, wrap); });
  // Only after the row is laid out is its full width, label included, known.
  Response r = ui.interact(row.rect, Id::make("check").with(label), Sense::click());
  r.on_hover_cursor(CursorIcon::PointingHand);
  if (r.clicked) {
    value = !value;
    // Lets the caller learn of the flip from the response.
    r.mark_changed();
  }
  return r;
}

std::optional<std::string> choice_control(Ui& ui, const std::vector<ChoiceOption>& options,
                                          std::string_view current) {
  const ThemePalette& p = current_palette(ui.ctx());
  const Response area = ui.allocate_exact_size({ui.available_width(), 36}, Sense::hover_only());
  const Rect rect = area.rect;
  const Painter& paint = ui.painter();
  paint.rect(rect, CornerRadius::same(11), p.inset, {1, p.line});
  // Avoids a division by zero for an empty list, which draws just the empty track and returns
  // nothing.
  const float n = options.empty() ? 1.0f : static_cast<float>(options.size());
  // A margin of 3 on each side is taken off first. A width of 306 with three options gives
  // segments of 100, and the second spans 103 to 203 from the left edge.
  const float s = (rect.width() - 6) / n;
  const Id base = ui.make_persistent_id("choice");
  std::optional<std::string> picked;
  for (size_t i = 0; i < options.size(); ++i) {
    const ChoiceOption& o = options[i];
    const float fi = static_cast<float>(i);
    const Rect seg{{rect.left() + 3 + fi * s, rect.top() + 3}, {rect.left() + 3 + (fi + 1) * s, rect.bottom() - 3}};
    // The option id tells the segments apart, so two options must not share one.
    Response r = ui.interact(seg, base.with(o.id), Sense::click());
    r.on_hover_text(o.hover).on_hover_cursor(CursorIcon::PointingHand);
    // If `current` matches no option, none is highlighted and a click on any segment is reported.
    const bool selected = o.id == current;
    Color32 text = p.text_muted;
    if (selected) {
      paint.shadow(seg, CornerRadius::same(8), {{0, 1}, 6, 0, p.shadow});
      paint.rect(seg, CornerRadius::same(8), p.card, {1, p.ok_border});
      text = p.text;
    } else if (r.hovered) {
      paint.rect_filled(seg, CornerRadius::same(8), half(p.card));
      text = p.text;
    }
    Galley g = ui.layout_text(RichText(o.label).family(semibold_family()).size(12).color(text));
    // The selected label is centred together with its dot: 6 for the dot and 3 for the gap. A text
    // 41 wide makes 50, so the dot starts 25 left of the centre.
    const float content = g.size.x + (selected ? 9.0f : 0.0f);
    const float x0 = seg.center().x - content / 2;
    const float cy = seg.center().y;
    if (selected) paint.circle_filled({x0 + 3, cy}, 3, p.accent);
    paint.galley({x0 + (selected ? 9.0f : 0.0f), cy - g.size.y / 2}, g);
    if (r.clicked && !selected) picked = o.id;
  }
  return picked;
}

}  // namespace vorflux

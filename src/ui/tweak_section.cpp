/*
 * Draws the tweak sections: a title with an applied count and bar, then a card per tweak with a
 * switch, a chevron and texts. Small functions first turn a state or summary into words, a colour
 * role or a width; the painters then look the role up in the palette. A card reads its state and
 * enabled flag afresh whenever it is drawn and hands back a flipped switch or clicked link as its
 * outcome. The section loop carries those out once the card is finished, while the card itself
 * records opening and closing in the app's set of expanded tweaks.
 */
#include "ui/tweak_section.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "ui/actions.hpp"
#include "ui/controls.hpp"
#include "ui/text_styles.hpp"

namespace vorflux {

using namespace toolkit;
namespace ts = tweak_states;

namespace {

// Length of the knob's slide, in seconds; the accent fill and its glow follow the same animation.
constexpr float kSwitchSeconds = 0.18f;

RichText small(std::string text, Color32 c) { return RichText(std::move(text)).small().color(c); }

// The half-opaque veil laid over the accent of a switch that is on but disabled. The look is told
// by the palette's address, so `p` must be the shared light palette itself: a copy of it would get
// the dark veil.
Color32 knob_veil(const ThemePalette& p) {
  return &p == &kLightPalette ? Color32{140, 140, 140, 140} : Color32{10, 13, 18, 140};
}

}  // namespace

// There is no default case, so a compiler can point out a genre added without a label. The empty
// text is reached only by a value outside the enumeration.
std::string_view genre_label(Genre g) {
  switch (g) {
    case Genre::shooter: return "Competitive shooter";
    case Genre::moba: return "MOBA";
    case Genre::strategy: return "Strategy";
    case Genre::open_world: return "Open world & RPG";
    case Genre::racing: return "Racing & sports";
    case Genre::sandbox: return "Sandbox & survival";
    case Genre::mmo: return "Online RPG";
    case Genre::casual: return "Casual & indie";
  }
  return "";
}

// Resolving the role here keeps status_chip_view free of the palette. A value outside the
// enumeration falls back to the muted colour.
Color32 role_color(const ThemePalette& p, ChipRole role) {
  switch (role) {
    case ChipRole::ok_text: return p.ok_text;
    case ChipRole::warn_text: return p.warn_text;
    case ChipRole::text_muted: return p.text_muted;
  }
  return p.text_muted;
}

// Visits the state variant with one overload per alternative, so an alternative added to it has to
// be handled here before this compiles. `enabled` matters for NotApplied and Session only: a
// switched-off tweak in either state reads "Off" instead of a warning or a promise.
ChipView status_chip_view(const TweakState& state, const Tweak& tweak, bool enabled) {
  struct Visit {
    const Tweak& tweak;
    bool enabled;
    ChipView operator()(const ts::Applied&) const { return {"Applied", ChipRole::ok_text}; }
    ChipView operator()(const ts::AlreadySet&) const { return {"Already set on this PC", ChipRole::ok_text}; }
    ChipView operator()(const ts::NotApplied&) const {
      return enabled ? ChipView{"Not applied yet", ChipRole::warn_text} : ChipView{"Off", ChipRole::text_muted};
    }
    ChipView operator()(const ts::ChangedOutside&) const { return {"Changed by another app", ChipRole::warn_text}; }
    ChipView operator()(const ts::Session&) const {
      if (!enabled) return {"Off", ChipRole::text_muted};
      return {tweak.genres.empty() ? "On while gaming" : "On for matching games", ChipRole::ok_text};
    }
    // The reason carried by the state is shown word for word.
    ChipView operator()(const ts::Unavailable& u) const { return {u.reason, ChipRole::text_muted}; }
  };
  return std::visit(Visit{tweak, enabled}, state);
}

// Only equality counts as ok: 3 in place of 5 enabled warns, while 0 of 0 is equal and therefore
// ok.
ChipRole summary_role(const PersistentSummary& s) {
  return s.in_place == s.enabled ? ChipRole::ok_text : ChipRole::warn_text;
}

// With 3 of 4 in place the width is 44 * 3 / 4 = 33 points. The early return keeps an empty
// summary from dividing by zero.
float summary_bar_fill(const PersistentSummary& s) {
  if (s.enabled == 0) return 0;
  return 44.0f * static_cast<float>(s.in_place) / static_cast<float>(s.enabled);
}

void badge(Ui& ui, std::string_view text, Color32 text_color, Color32 fill) {
  Frame f;
  f.fill = fill;
  f.corner_radius = CornerRadius::same(99);
  f.inner_margin = {8, 8, 3, 3};
  f.show(ui, [&](Ui& in) {
    in.label(RichText(std::string(text)).family(semibold_family()).size(11).color(text_color), WrapMode::Extend);
  });
}

// Three points joined by one line, with y growing downwards. Open, the tip lies 2 below the
// centre; closed, 2 to its right. Both shapes measure 7 by 3.5 points, one turned against the
// other, so the mark keeps its size when it flips.
void open_marker(const Painter& painter, Vec2 c, bool open, Color32 color) {
  if (open) {
    const Vec2 pts[] = {{c.x - 3.5f, c.y - 1.5f}, {c.x, c.y + 2}, {c.x + 3.5f, c.y - 1.5f}};
    painter.line(pts, {1.5f, color});
  } else {
    const Vec2 pts[] = {{c.x - 1.5f, c.y - 3.5f}, {c.x + 2, c.y}, {c.x - 1.5f, c.y + 3.5f}};
    painter.line(pts, {1.5f, color});
  }
}

// The click is read before anything is painted, so the knob starts towards the new value in the
// same frame. Only the caller's `value` is flipped; storing it is up to the caller, who sees the
// change in the response. The animation is kept under an id derived from `id`, which must
// therefore stay the same between frames and differ between switches.
Response toggle_switch(Ui& ui, Id id, bool& value) {
  const ThemePalette& p = current_palette(ui.ctx());
  Response resp = ui.interact(ui.allocate_space({38, 22}), id, Sense::click());
  // allocate_space may give a wider slot in a justified layout: keep 38 x 22.
  const Rect r = Align2::left_center().align_size_within({38, 22}, resp.rect);
  resp.rect = r;
  if (resp.clicked) {
    value = !value;
    resp.mark_changed();
  }
  resp.on_hover_cursor(CursorIcon::PointingHand);
  const bool enabled = ui.is_enabled();
  // Runs from 0 (off) to 1 (on). The painting below follows `t` and not `value`, which has already
  // jumped to its end.
  const float t = ui.ctx().animate_bool(id.with("pos"), value, kSwitchSeconds);
  const Painter& paint = ui.painter();
  const CornerRadius rad = CornerRadius::same(11);
  auto dim = [&](Color32 c) { return enabled ? c : multiply(c, 0.45f); };
  paint.rect_filled(r, rad, dim(p.toggle_off));
  paint.rect_stroke(r, rad, {1, dim(p.border)}, StrokeKind::Inside);
  if (t > 0) {
    if (enabled) paint.rect_blurred(r.translate({0, 2}), rad, multiply(p.accent, 0.35f * t), 10);
    Rect clip = r;
    // The accent is cut 11 points right of the knob's centre at every stage: at 22 for t = 0, 30
    // for t = 0.5 and the full 38 for t = 1. accent_fill still gets the whole rectangle, so the
    // shape is uncovered rather than squeezed.
    clip.max.x = r.left() + 22 + 16 * t;
    accent_fill(paint.with_clip_rect(clip), r, 11);
    // Goes over the accent but before the knob, which would otherwise be veiled too.
    if (!enabled) paint.rect_filled(r, rad, knob_veil(p));
  }
  // Blends the two resting places, 11 points in from either end. With the left edge at 0 the
  // centre is at 11 when off, 19 halfway and 27 when on.
  const Vec2 knob{(r.left() + 11) * (1 - t) + (r.right() - 11) * t, r.center().y};
  paint.rect_blurred(Rect::from_center_size(knob + Vec2{0, 1}, {16, 16}), CornerRadius::same(8), {0, 0, 0, 60}, 4);
  paint.circle_filled(knob, 8, enabled ? Color32::white() : multiply(p.text_muted, 0.45f));
  if (resp.hovered && enabled) paint.rect_stroke(r, rad, {1, p.ok_border}, StrokeKind::Outside);
  return resp;
}

void section_title_block(Ui& ui, std::string_view title, const ThemePalette& p,
                         const std::optional<PersistentSummary>& summary) {
  ui.horizontal([&](Ui& row) {
    row.label(caption_text(std::string(title), p.text), WrapMode::Extend);
    if (!summary) return;
    // Laid out from the right end, so the bar is added first and the count lands to its left.
    row.with_layout(Layout::right_to_left(), [&](Ui& rtl) {
      const Rect bar = rtl.allocate_exact_size({44, 4}, Sense::hover_only()).rect;
      rtl.painter().rect_filled(bar, CornerRadius::same(2), p.toggle_off);
      if (summary->in_place > 0) {
        Rect part = bar;
        // Only the clip is shortened; the fill is given the whole bar, as in the switch.
        part.max.x = bar.left() + summary_bar_fill(*summary);
        accent_fill(rtl.painter().with_clip_rect(part), bar, 2);
      }
      rtl.label(small(fmt::format("{}/{} applied", summary->in_place, summary->enabled),
                      role_color(p, summary_role(*summary))),
                WrapMode::Extend);
    });
  });
}

void tweak_title_row(Ui& ui, const Tweak& tweak, bool unavailable, const ThemePalette& p) {
  ui.horizontal_wrapped([&](Ui& row) {
    row.label(RichText(tweak.title).family(semibold_family()).size(13.5f).color(unavailable ? p.text_muted : p.text),
              WrapMode::Wrap);
  });
}

// Dot and words share the colour of the chip's role. Each genre brings its own separator in front,
// so none is left dangling at the end and a tweak without genres shows none.
void tweak_status_chip(Ui& ui, const TweakState& state, const Tweak& tweak, bool enabled, const ThemePalette& p) {
  const ChipView chip = status_chip_view(state, tweak, enabled);
  const Color32 color = role_color(p, chip.role);
  ui.horizontal_wrapped([&](Ui& row) {
    row.spacing_mut().item_spacing.x = 5;
    const Rect dot = row.allocate_exact_size({8, 8}, Sense::hover_only()).rect;
    row.painter().circle_filled(dot.center(), 3, color);
    row.label(small(chip.text, color));
    for (Genre g : tweak.genres) {
      row.label(small("·", p.text_faint));
      row.label(small(std::string(genre_label(g)), p.text_muted));
    }
  });
}

// A click is only reported, not acted on, so drawing the row opens nothing by itself.
std::optional<std::string> tweak_detail(Ui& ui, const Tweak& tweak, const ThemePalette& p) {
  std::optional<std::string> clicked;
  ui.horizontal_wrapped([&](Ui& row) {
    switch (tweak.risk) {
      case Risk::low: badge(row, "Low risk", p.ok_text, p.ok_fill); break;
      case Risk::medium: badge(row, "Medium risk", p.warn_text, p.warn_fill); break;
      case Risk::high: badge(row, "High risk", p.error, p.warn_fill); break;
    }
    if (tweak.reboot) badge(row, "Needs a restart", p.text_muted, p.inset);
    // The links all bear the same text, so the index goes into the id next to the tweak's id;
    // without it the sources of one tweak would share a single id.
    for (std::size_t i = 0; i < tweak.sources.size(); ++i)
      if (row.link(small("Source \xE2\x86\x97", p.ok_text), Id::make("source").with(tweak.id).with(uint64_t{i})).clicked)
        clicked = tweak.sources[i];
  });
  return clicked;
}

namespace {

// What a drawn card leaves for the section loop to do. `new_value` has a meaning only when
// `switched` is set.
struct CardOutcome {
  Rect rect;
  bool switched = false;
  bool new_value = false;
  std::optional<std::string> link;
};

// `open` and `enabled` are read once at the top and hold for the whole frame. A click on the title
// therefore shows its effect in the next frame, and after a flip the chip's words lag one frame
// behind the switch.
CardOutcome tweak_card(AppState& app, Ui& ui, const Tweak& tweak, const ThemePalette& p) {
  CardOutcome out;
  const TweakState state = cached_tweak_state(app, tweak.id);
  const bool unavailable = std::holds_alternative<ts::Unavailable>(state);
  bool enabled = false;
  {
    // The lock is held for this one read and let go at the end of the block, before the card is
    // laid out.
    auto c = app.config->lock();
    enabled = tweak_enabled(*c, tweak);
  }
  const bool open = app.expanded_tweaks.contains(tweak.id);
  const Id click_id = Id::make("tweak").with(tweak.id);
  // The frame's colours are chosen before this frame's click area is registered, so hovering is
  // taken from the last frame under the same id.
  const bool hovered = ui.ctx().hovered_last_frame(click_id);

  Frame frame;
  frame.corner_radius = CornerRadius::same(12);
  frame.inner_margin = {12, 10, 10, 10};
  frame.fill = hovered ? p.card_hover : p.card;
  frame.stroke = {1, hovered || open ? p.ok_border : p.border};
  Rect column;
  Response area;
  out.rect = frame.show(ui, [&](Ui& in) {
    in.set_min_width(in.available_width());
    const float inner_right = in.max_rect().right();
    // Keeps 68 points free at the right for the chevron and the switch: a 400-point card content
    // leaves 332 for the texts. The floor of 1 keeps the width positive when there is hardly any
    // room.
    const float col_w = std::max(in.available_width() - 68, 1.0f);
    // The height of the texts is known only after they are laid out; the rectangle returned here
    // gives the centre line for chevron and switch.
    column = in.allocate_ui_with_layout({col_w, 0}, Layout::top_down(), [&](Ui& col) {
                 col.set_max_width(col_w);
                 tweak_title_row(col, tweak, unavailable, p);
                 tweak_status_chip(col, state, tweak, enabled, p);
               }).rect;
    // The chevron opens the card as the texts do: one target from the texts
    // to just past the chevron, short of the switch. Registered before the
    // switch: the keyboard reaches the title first.
    const float cy = column.center().y;
    const Vec2 marker{inner_right - 52, cy};
    // The target ends at inner_right - 44 and the switch starts at inner_right - 38. The 6-point
    // gap between them keeps one click from both opening the card and flipping the switch.
    area = in.interact({column.min, {marker.x + 8, column.max.y}}, click_id, Sense::click());
    const Rect sw = Rect::from_center_size({inner_right - 19, cy}, {38, 22});
    // The switch gets a child area of its own, so that disabling it for an unavailable tweak
    // leaves the title and chevron clickable.
    auto holder = in.new_child(sw, Layout::left_to_right());
    holder->set_enabled(!unavailable);
    // A copy for the switch to flip; the config is not written here.
    bool value = enabled;
    if (toggle_switch(*holder, Id::make("switch").with(tweak.id), value).changed) {
      out.switched = true;
      out.new_value = value;
    }
    holder.reset();
    open_marker(in.painter(), marker, open, hovered || open ? p.text_muted : p.text_faint);
    if (!open) return;
    in.add_space(8);
    separator_line(in);
    in.add_space(8);
    in.label(small(tweak.summary, p.text), WrapMode::Wrap);
    in.add_space(2);
    in.label(small(tweak.detail, p.text_muted), WrapMode::Wrap);
    in.add_space(6);
    out.link = tweak_detail(in, tweak, p);
  }).rect;
  area.on_hover_cursor(CursorIcon::PointingHand);
  if (area.clicked) {
    if (open) app.expanded_tweaks.erase(tweak.id);
    else app.expanded_tweaks.insert(tweak.id);
  }
  return out;
}

}  // namespace

void draw_tweak_section(AppState& app, Ui& ui, std::string_view title, std::string_view subtitle,
                        std::vector<Tweak> tweaks, std::optional<PersistentSummary> summary) {
  if (tweaks.empty()) return;
  const ThemePalette& p = current_palette(ui.ctx());
  ui.add_space(14);
  section_title_block(ui, title, p, summary);
  ui.label(small(std::string(subtitle), p.text_muted), WrapMode::Wrap);
  ui.add_space(6);
  for (const Tweak& t : tweaks) {
    // A card outside the visible part of the page takes the room it took
    // last frame and is not laid out or painted. A size measured at another
    // width is dropped: the texts wrap differently now.
    const Id size_id = Id::make("tweak-card").with(t.id);
    if (auto last = ui.ctx().remembered_size(size_id); last && std::abs(last->x - ui.available_width()) < 0.5f) {
      const Rect next = Rect::from_min_size(ui.cursor().min, *last);
      // Hidden cards are drawn in full while the keyboard focus moves, so that their switches and
      // links are registered and can receive it.
      if (!ui.is_rect_visible(next) && !ui.ctx().focus_moves()) {
        ui.allocate_space(*last);
        // The same gap as after a drawn card; a different one would make the page change height as
        // cards scroll in and out.
        ui.add_space(6);
        continue;
      }
    }
    const CardOutcome out = tweak_card(app, ui, t, p);
    // Measured anew after each drawing, so a card that has just opened or closed is remembered at
    // its new height.
    ui.ctx().remember_size(size_id, out.rect.size());
    ui.add_space(6);
    // Runs after the card's layout has ended. The loop walks a vector taken by value, so changes
    // the action makes to the app's own lists do not disturb it.
    if (out.switched) tweak_switch_action(app, t, out.new_value);
    if (out.link) open_https_url(app, *out.link);
  }
}

// Paints the header's content only: `open` comes from the caller and no click is read here. The
// system count appears only while the section is closed and a summary exists.
void section_header(Ui& ui, bool open, const ThemePalette& p, std::size_t tweak_count, std::size_t on_count,
                    const std::optional<PersistentSummary>& summary) {
  ui.horizontal([&](Ui& row) {
    const Rect m = row.allocate_exact_size({10, 14}, Sense::hover_only()).rect;
    open_marker(row.painter(), m.center(), open, p.text_muted);
    row.label(RichText("All settings").family(semibold_family()).size(13).color(p.text), WrapMode::Extend);
    row.label(small(fmt::format("{} of {} on", on_count, tweak_count), p.text_muted), WrapMode::Extend);
    if (open || !summary) return;
    row.with_layout(Layout::right_to_left(), [&](Ui& rtl) {
      rtl.label(small(fmt::format("{}/{} system applied", summary->in_place, summary->enabled),
                      role_color(p, summary_role(*summary))),
                WrapMode::Extend);
    });
  });
}

}  // namespace vorflux

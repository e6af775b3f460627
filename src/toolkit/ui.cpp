/*
 * Lays out, draws and handles input for widgets in immediate mode, inside Dear ImGui windows but
 * with its own layout. A Ui tracks three rectangles: the room it may use, the part used so far,
 * and a cursor that is open-ended along the main direction. A widget asks for space at the cursor,
 * moves the cursor past it, then turns its rectangle into a Response and paints. Containers run
 * their content in a child Ui, destroy it, and advance the parent by what the child used. Scroll
 * areas, floating windows and folding bodies size or place themselves from sizes the Context
 * remembered on an earlier frame, so a change of content takes a further frame to settle.
 */
#include "toolkit/ui.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace vorflux::toolkit {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

ImRect im_rect(const Rect& r) { return ImRect(r.min.x, r.min.y, r.max.x, r.max.y); }

// Raises Dear ImGui's record of how far the window's content reaches, from which it works out
// scrolling and automatic window size. Widgets here do not move Dear ImGui's own layout cursor, so
// without this call their extent would go unnoticed. A rectangle open to the right or below is
// skipped, because infinity would spoil that record.
void note_window_content(ImGuiWindow* w, const Rect& r) {
  if (!w || !std::isfinite(r.max.x) || !std::isfinite(r.max.y)) return;
  w->DC.CursorMaxPos.x = std::max(w->DC.CursorMaxPos.x, r.max.x);
  w->DC.CursorMaxPos.y = std::max(w->DC.CursorMaxPos.y, r.max.y);
}

// Floating windows of the toolkit: no decoration, no background of their
// own (their frame is painted), sized to their content.
constexpr ImGuiWindowFlags kFloatingFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing;

// The leading ## keeps the name from being shown, and the id in hex tells windows of the same kind
// apart. The longest kind used here, "popup", needs 19 characters and the terminator, well within
// the buffer.
std::string window_name(const char* kind, Id id) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "##vf_%s_%08x", kind, id.value);
  return buf;
}

}  // namespace

// ---------------------------------------------------------------- Response

bool Response::shows_hover_text() const {
  // A Response without a context, such as the one label returns when it placed no row, shows
  // nothing. The first tooltip of a frame wins; later calls stop here.
  if (!ctx || ctx->tooltip_shown_this_frame()) return false;
  return ctx->hover_text_follows_focus() ? has_focus : hovered;
}

Response& Response::on_hover_text(std::string_view text) {
  if (!shows_hover_text()) return *this;
  std::string copy(text);
  on_hover_ui([&copy](Ui& ui) {
    // A tooltip's room reaches to the right edge of the screen, so long text needs this limit to
    // wrap earlier, at 320 by default.
    ui.set_max_width(ui.spacing().tooltip_width);
    ui.label(RichText(copy), WrapMode::Wrap);
  });
  return *this;
}

Response& Response::on_hover_ui(const std::function<void(Ui&)>& content) {
  if (!shows_hover_text()) return *this;
  // When hover text follows the keyboard focus, the widget's rectangle is passed so that the
  // tooltip is placed by the widget and not by the pointer.
  show_tooltip(*ctx, id, content, ctx->hover_text_follows_focus() ? std::optional(rect) : std::nullopt);
  return *this;
}

Response& Response::on_hover_cursor(CursorIcon icon) {
  if (hovered && ctx) ctx->set_cursor_icon(icon);
  return *this;
}

// Joins two responses into one that covers both rectangles and has a flag set if either had it.
// The context, id and enabled state stay those of the left side, so the left side should be a real
// response already; label takes care of that for its first row.
Response& Response::operator|=(const Response& o) {
  rect = rect.union_with(o.rect);
  hovered |= o.hovered;
  contains_pointer |= o.contains_pointer;
  clicked |= o.clicked;
  pressed |= o.pressed;
  changed |= o.changed;
  has_focus |= o.has_focus;
  return *this;
}

// ---------------------------------------------------------------- RichText

TextFormat RichText::format(const Style& style) const {
  TextFormat f;
  // The text style gives the starting font, and an explicit size or family then replaces just that
  // part: a Heading with its own size still uses the Heading family.
  f.font = style.font(style_.value_or(TextStyle::Body));
  if (size_) f.font.size = *size_;
  if (family_) f.font.family = *family_;
  f.color = color_.value_or(style.visuals.text_color());
  f.letter_spacing = letter_spacing_;
  f.underline = underline_;
  return f;
}

// ---------------------------------------------------------------- Ui

Ui::Ui(Context& ctx, ImGuiWindow* window, Painter painter, Id id, Rect max_rect, Layout layout,
       std::shared_ptr<const Style> style, bool enabled)
    : ctx_(&ctx),
      window_(window),
      painter_(painter),
      id_(id),
      layout_(layout),
      style_(std::move(style)),
      enabled_(enabled) {
  // Done in the body because region_from_max_rect reads layout_, which has to be set by then.
  region_ = region_from_max_rect(max_rect);
}

Ui::~Ui() {
  // Undone in reverse order, because disabling and opacity both change Dear ImGui's one global
  // alpha and each puts back the value it found. The destructor must therefore run before the
  // window this Ui draws in is ended.
  for (auto it = pushed_.rbegin(); it != pushed_.rend(); ++it) {
    if (*it == Pushed::Disabled) ImGui::EndDisabled();
    else ImGui::PopStyleVar();
  }
}

// The first call copies the shared style, so changes stay out of the parent and siblings. Children
// made by child() are handed the same pointer afterwards and see the changed style, including
// later changes made through this Ui.
Style& Ui::style_mut() {
  if (!own_style_) {
    own_style_ = std::make_shared<Style>(*style_);
    style_ = own_style_;
  }
  return *own_style_;
}

Ui::Region Ui::region_from_max_rect(const Rect& max_rect) const {
  Region r{Rect::nothing(), max_rect, max_rect};
  switch (layout_.main_dir) {
    case Direction::LeftToRight: r.cursor.max.x = kInf; break;
    case Direction::RightToLeft: r.cursor.min.x = -kInf; break;
    case Direction::TopDown: r.cursor.max.y = kInf; break;
    case Direction::BottomUp: r.cursor.min.y = -kInf; break;
  }
  // The used area starts as a single point where an item of no size would go, so an empty Ui
  // measures zero and the first widget does not stretch the area from some unrelated corner. In a
  // left-aligned, unjustified column over a rectangle from (10, 20), that point is (10, 20).
  Vec2 seed = next_frame_ignore_wrap(r, {0, 0}).center();
  r.min_rect = {seed, seed};
  return r;
}

// The part of max_rect that lies beyond the cursor. Once the cursor has passed the far edge, that
// edge is pulled along, so the result has zero size and not a negative one: room from 0 to 100
// with the cursor at 120 gives 120 to 120.
Rect Ui::available_from(const Rect& cursor, const Rect& max_rect) const {
  Rect a = max_rect;
  switch (layout_.main_dir) {
    case Direction::LeftToRight:
      a.min.x = cursor.min.x;
      a.max.x = std::max(a.max.x, a.min.x);
      break;
    case Direction::RightToLeft:
      a.max.x = cursor.max.x;
      a.min.x = std::min(a.min.x, a.max.x);
      break;
    case Direction::TopDown:
      a.min.y = cursor.min.y;
      a.max.y = std::max(a.max.y, a.min.y);
      break;
    case Direction::BottomUp:
      a.max.y = cursor.max.y;
      a.min.y = std::min(a.min.y, a.max.y);
      break;
  }
  // The cursor limits the cross direction too, which keeps a wrapping layout within its current
  // row. The intersection can come out inverted, hence the two clamps after it.
  a = a.intersect(cursor);
  a.max.x = std::max(a.max.x, a.min.x);
  a.max.y = std::max(a.max.y, a.min.y);
  return a;
}

Rect Ui::available_rect_before_wrap() const { return available_from(region_.cursor, region_.max_rect); }

// Finds the slot for a child at the region's cursor without starting a new row. The region is a
// parameter because next_space passes a modified copy, and region_from_max_rect one that is not
// stored yet.
Rect Ui::next_frame_ignore_wrap(const Region& region, Vec2 child) const {
  Rect avail = available_from(region.cursor, region.max_rect);
  Vec2 frame = child;
  const bool vertical = layout_.is_vertical();
  // A centred or justified child gets a slot spanning the whole cross size; justify_and_align then
  // places the child inside it. A child larger than the room keeps its size and overflows.
  if (vertical && (layout_.cross_align == Align::Center || layout_.cross_justify))
    frame.x = std::max(frame.x, avail.width());
  if (!vertical && (layout_.cross_align == Align::Center || layout_.cross_justify))
    frame.y = std::max(frame.y, avail.height());
  Align2 a;
  switch (layout_.main_dir) {
    case Direction::LeftToRight: a = {Align::Min, layout_.cross_align}; break;
    case Direction::RightToLeft: a = {Align::Max, layout_.cross_align}; break;
    case Direction::TopDown: a = {layout_.cross_align, Align::Min}; break;
    case Direction::BottomUp: a = {layout_.cross_align, Align::Max}; break;
  }
  Rect r = a.align_size_within(frame, avail);
  // Rows always grow downwards, never over the row above.
  if (!vertical && r.min.y < region.cursor.min.y) r = r.translate({0, region.cursor.min.y - r.min.y});
  return r;
}

// The slot the next child would get, worked out on a copy so that nothing moves yet. A row break
// found here takes effect later, when advance_after_rects sees that the slot lies outside the
// current row.
Rect Ui::next_space(Vec2 child) const {
  Region region = region_;
  if (layout_.main_wrap && layout_.main_dir == Direction::LeftToRight) {
    Rect avail = available_rect_before_wrap();
    // Breaks the row when the child does not fit, but not at the row's start, where an item wider
    // than the whole row would just leave an empty row behind. With room from 0 to 200 and the
    // cursor at 150, a child 80 wide has 50 left and goes to x 0 on a row below what is used so
    // far.
    if (avail.width() < child.x && region.max_rect.min.x < region.cursor.min.x) {
      float row_h = std::max(region.cursor.height(), child.y);
      float top = region.min_rect.max.y + spacing().item_spacing.y;
      region.cursor = {{region.max_rect.min.x, top}, {kInf, top + row_h}};
      // The room grows with the new row; otherwise the height available there could be cut off at
      // the old bottom.
      region.max_rect.max.y = std::max(region.max_rect.max.y, region.cursor.max.y);
    }
  }
  return next_frame_ignore_wrap(region, child);
}

Rect Ui::justify_and_align(const Rect& frame, Vec2 child) const {
  const bool vertical = layout_.is_vertical();
  if (vertical && layout_.cross_justify) child.x = std::max(child.x, frame.width());
  if (!vertical && layout_.cross_justify) child.y = std::max(child.y, frame.height());
  // Along the main direction the slot has the child's own size, so centring there does not move
  // it; the layout's cross alignment is what decides.
  Align2 a = vertical ? Align2{layout_.cross_align, Align::Center} : Align2{Align::Center, layout_.cross_align};
  return a.align_size_within(child, frame);
}

// Both the used area and the room grow, so a widget that overflows widens the room for those after
// it, and the used area stays inside max_rect.
void Ui::note_content(const Rect& r) {
  region_.min_rect = region_.min_rect.union_with(r);
  region_.max_rect = region_.max_rect.union_with(r);
  note_window_content(window_, r);
}

// Moves the cursor past a placed widget. The slot (frame) counts as used area, while the cursor
// continues from the widget's own edge plus the item spacing. That spacing is not part of the used
// area, so the last widget leaves no gap at the end.
void Ui::advance_after_rects(const Rect& frame, const Rect& widget) {
  const Vec2 sp = spacing().item_spacing;
  Rect& c = region_.cursor;
  if (layout_.main_wrap) {
    // The cursor stands for the current row here. Shrinking the slot by 1 keeps a row that merely
    // touches it, or overlaps by rounding, from being taken for the same one.
    if (c.intersects(frame.shrink(1.0f))) {
      c = c.union_with(frame);  // the row grows
    } else {
      c = {{region_.max_rect.min.x, frame.min.y}, {kInf, frame.max.y}};  // a new row
    }
  } else if (layout_.is_horizontal()) {
    c.min.y = std::min(c.min.y, frame.min.y);
    c.max.y = std::max(c.max.y, frame.max.y);
  } else {
    c.min.x = std::min(c.min.x, frame.min.x);
    c.max.x = std::max(c.max.x, frame.max.x);
  }
  switch (layout_.main_dir) {
    // A widget ending at x 80 with a spacing of 8 puts the cursor at 88.
    case Direction::LeftToRight: c.min.x = widget.max.x + sp.x; break;
    case Direction::RightToLeft: c.max.x = widget.min.x - sp.x; break;
    case Direction::TopDown: c.min.y = widget.max.y + sp.y; break;
    case Direction::BottomUp: c.max.y = widget.min.y - sp.y; break;
  }
  note_content(frame);
}

void Ui::expand_to_include_rect(const Rect& r) { note_content(r); }

void Ui::set_min_width(float w) {
  // In a column the width is laid out by the cross alignment, so a centred column grows to both
  // sides and a right-aligned one to the left; rows grow from the left edge. The cursor stays
  // where it is.
  Rect r = Align2{layout_.is_vertical() ? layout_.cross_align : Align::Min, Align::Min}.align_size_within(
      {w, 0}, region_.max_rect);
  Rect x{{r.min.x, region_.min_rect.min.y}, {r.max.x, region_.min_rect.min.y}};
  region_.min_rect.min.x = std::min(region_.min_rect.min.x, x.min.x);
  region_.min_rect.max.x = std::max(region_.min_rect.max.x, x.max.x);
  region_.max_rect.min.x = std::min(region_.max_rect.min.x, x.min.x);
  region_.max_rect.max.x = std::max(region_.max_rect.max.x, x.max.x);
  note_window_content(window_, region_.min_rect);
}

void Ui::set_min_height(float h) {
  // Measured downwards from the top of the used area, whatever the layout's direction.
  float bottom = region_.min_rect.min.y + h;
  region_.min_rect.max.y = std::max(region_.min_rect.max.y, bottom);
  region_.max_rect.max.y = std::max(region_.max_rect.max.y, bottom);
  note_window_content(window_, region_.min_rect);
}

void Ui::set_max_width(float w) {
  // The edge where the layout starts stays put and the opposite one moves. Content already placed
  // beyond the new limit keeps its place in the used area.
  if (layout_.main_dir == Direction::RightToLeft) {
    region_.max_rect.min.x = region_.max_rect.max.x - w;
  } else {
    region_.max_rect.max.x = region_.max_rect.min.x + w;
    // A column's cursor has a right edge of its own that also limits the available width, so it
    // must follow. A row's cursor is open on that side and needs no change.
    if (layout_.is_vertical()) region_.cursor.max.x = region_.max_rect.max.x;
  }
}

// Unlike item spacing, this space counts as used, even at the end. After a widget ending at y 50
// with a spacing of 3 the cursor is at 53; adding 10 moves both the cursor and the used bottom to
// 63.
void Ui::add_space(float amount) {
  switch (layout_.main_dir) {
    case Direction::LeftToRight:
      region_.cursor.min.x += amount;
      region_.min_rect.max.x = std::max(region_.min_rect.max.x, region_.cursor.min.x);
      break;
    case Direction::RightToLeft:
      region_.cursor.max.x -= amount;
      region_.min_rect.min.x = std::min(region_.min_rect.min.x, region_.cursor.max.x);
      break;
    case Direction::TopDown:
      region_.cursor.min.y += amount;
      region_.min_rect.max.y = std::max(region_.min_rect.max.y, region_.cursor.min.y);
      break;
    case Direction::BottomUp:
      region_.cursor.max.y -= amount;
      region_.min_rect.min.y = std::min(region_.min_rect.min.y, region_.cursor.max.y);
      break;
  }
  region_.max_rect = region_.max_rect.union_with(region_.min_rect);
  note_window_content(window_, region_.min_rect);
}

// The returned rectangle can be larger than asked for in a justified layout; exact_size_response
// is for callers that need their own size back.
Rect Ui::allocate_space(Vec2 size) {
  Rect frame = next_space(size);
  Rect widget = justify_and_align(frame, size);
  advance_after_rects(frame, widget);
  return widget;
}

Response Ui::allocate_response(Vec2 size, Sense sense) {
  Rect r = allocate_space(size);
  return interact(r, next_auto_id(), sense);
}

Response Ui::allocate_exact_size(Vec2 size, Sense sense) { return exact_size_response(size, std::nullopt, sense); }

Response Ui::allocate_exact_size(Vec2 size, Id id, Sense sense) { return exact_size_response(size, id, sense); }

Response Ui::exact_size_response(Vec2 size, std::optional<Id> id, Sense sense) {
  Rect r = allocate_space(size);
  // Takes the requested size back out of space that a justified layout may have stretched, so text
  // and images are not hit or drawn across the whole column.
  Align2 a = layout_.is_vertical() ? Align2{layout_.cross_align, Align::Center}
                                   : Align2{Align::Center, layout_.cross_align};
  return interact(a.align_size_within(size, r), id ? *id : next_auto_id(), sense);
}

// For a rectangle the caller has already placed: the cursor moves past it, but no room is looked
// for and nothing is aligned.
Response Ui::allocate_rect(const Rect& rect, Sense sense) {
  advance_after_rects(rect, rect);
  return interact(rect, next_auto_id(), sense);
}

// Hover for widgets that do not take clicks and so are not Dear ImGui items. While another item is
// held down this reports false, unless that item allows overlap, so dragging across labels does
// not light them up.
bool Ui::rect_hovered(const Rect& r) const {
  ImGuiContext& g = *ctx_->imgui();
  if (g.HoveredWindow != window_ || g.HoveredWindow == nullptr) return false;
  if (g.ActiveId != 0 && !g.ActiveIdAllowOverlap) return false;
  Rect c = r.intersect(clip_rect());
  if (!c.is_positive()) return false;
  return c.contains({g.IO.MousePos.x, g.IO.MousePos.y});
}

// Turns a placed rectangle into a Response for this frame. contains_pointer is plain geometry and
// is set even for disabled or covered-by-a-press widgets, while hovered, clicked and pressed need
// the Ui to be enabled. Clicks come from two sources, the keyboard through the focus list and the
// pointer through Dear ImGui's button logic, and either one is enough.
Response Ui::interact(const Rect& rect, Id id, Sense sense) {
  Response r;
  r.ctx = ctx_;
  r.id = id;
  r.rect = rect;
  r.enabled = enabled_;
  ImGuiContext& g = *ctx_->imgui();
  {
    Rect c = rect.intersect(clip_rect());
    r.contains_pointer = g.HoveredWindow == window_ && c.is_positive() && c.contains({g.IO.MousePos.x, g.IO.MousePos.y});
  }
  if (sense.clicks || sense.focus) {
    // Scrolled out of view it still takes the focus (and is scrolled back).
    const bool key_click = enabled_ && ctx_->register_focusable(id, rect, painter_, window_);
    // Reported only while the focus is meant to be shown and the widget is in view, so a widget
    // may own the focus and still return false here.
    r.has_focus = enabled_ && ctx_->focused() == id && ctx_->focus_visible() && is_rect_visible(rect);
    r.clicked = key_click && sense.clicks;
  }
  if (sense.clicks) {
    // Our identities do not come from Dear ImGui's id stack, which would keep
    // a press alive: without this, a press held over two frames is dropped.
    ImGui::KeepAliveID(id.value);
    // Only the visible part reacts to the pointer. When nothing is visible the early return still
    // carries the focus and keyboard click found above.
    ImRect bb = im_rect(rect.intersect(clip_rect()));
    if (bb.GetWidth() <= 0 || bb.GetHeight() <= 0) return r;
    if (!ImGui::ItemAdd(bb, id.value)) return r;
    if (enabled_) {
      bool hovered = false, held = false;
      // Added with |= so that a keyboard click from above survives when the pointer did nothing.
      r.clicked |= ImGui::ButtonBehavior(bb, id.value, &hovered, &held, 0);
      r.hovered = hovered;
      r.pressed = held;
      // Pressing a widget also moves the focus to it; the test avoids setting it again on each
      // frame of a long press.
      if (held && ctx_->focused() != id) ctx_->set_focus(id, false);
    }
  } else if (sense.hover) {
    r.hovered = enabled_ && rect_hovered(rect);
  }
  if (r.hovered) ctx_->note_hovered(id);
  return r;
}

// The child shares the window, painter, style and enabled state and takes the next automatic id.
// The parent's cursor does not move: the caller has to advance it by what the child used, as the
// container methods below do.
std::unique_ptr<Ui> Ui::child(const Rect& max_rect, Layout layout) {
  return std::make_unique<Ui>(*ctx_, window_, painter_, next_auto_id(), max_rect, layout, style_, enabled_);
}

Response Ui::allocate_ui_with_layout(Vec2 desired, Layout layout, const Content& content) {
  Rect frame = next_space(desired);
  Rect child_rect = justify_and_align(frame, desired);
  auto c = child(child_rect, layout);
  content(*c);
  // The parent advances by what the content used, not by the desired size, which is just the room
  // offered. The area and id are read before the child goes, and the child goes before the parent
  // interacts, so that any disabling or opacity it pushed is undone by then.
  Rect used = c->min_rect();
  Id cid = c->id();
  c.reset();
  advance_after_rects(used, used);
  return interact(used, cid, Sense::hover_only());
}

Response Ui::allocate_ui(Vec2 desired, const Content& content) {
  return allocate_ui_with_layout(desired, layout_, content);
}

Response Ui::horizontal(const Content& content) {
  // Offers the full width at the height of an interactive row. Because centred slots span the
  // row's height, a text 14 high still makes the row 18 high with the default spacing.
  return allocate_ui_with_layout({available_rect_before_wrap().width(), spacing().interact_size.y},
                                 Layout::left_to_right(Align::Center), content);
}

Response Ui::horizontal_wrapped(const Content& content) {
  return allocate_ui_with_layout({available_rect_before_wrap().width(), spacing().interact_size.y},
                                 Layout::left_to_right(Align::Center).with_main_wrap(true), content);
}

Response Ui::vertical(const Content& content) { return with_layout(Layout::top_down(Align::Min), content); }

Response Ui::with_layout(Layout layout, const Content& content) {
  // Offers all the room that is left, where allocate_ui_with_layout offers a given size.
  auto c = child(available_rect_before_wrap(), layout);
  content(*c);
  Rect used = c->min_rect();
  Id cid = c->id();
  c.reset();
  advance_after_rects(used, used);
  return interact(used, cid, Sense::hover_only());
}

Response Ui::allocate_ui_at_rect(const Rect& rect, const Content& content) {
  // The content goes exactly where it is told, whatever the cursor says; afterwards the cursor
  // continues from there.
  auto c = child(rect, layout_);
  content(*c);
  Rect used = c->min_rect();
  Id cid = c->id();
  c.reset();
  advance_after_rects(used, used);
  return interact(used, cid, Sense::hover_only());
}

void Ui::set_enabled(bool enabled) {
  // Works one way: once disabled, a Ui cannot be enabled again, and a child of a disabled Ui stays
  // disabled. The destructor ends the disabling, so wrap the content in a child, as add_enabled_ui
  // does, to limit it.
  if (enabled || !enabled_) return;
  ImGui::BeginDisabled(true);
  pushed_.push_back(Pushed::Disabled);
  enabled_ = false;
}

Response Ui::add_enabled_ui(bool enabled, const Content& content) {
  return scope([&](Ui& ui) {
    ui.set_enabled(enabled);
    content(ui);
  });
}

void Ui::set_opacity(float opacity) {
  // Multiplied with the current alpha, so nested values combine: 0.5 within 0.5 gives 0.25.
  ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * std::clamp(opacity, 0.0f, 1.0f));
  pushed_.push_back(Pushed::Alpha);
}

Response Ui::indent(Id id, const Content& content) {
  const float indent = spacing().indent;
  Rect rect = available_rect_before_wrap();
  rect.min.x += indent;
  auto c = std::make_unique<Ui>(*ctx_, window_, painter_, id, rect, layout_, style_, enabled_);
  content(*c);
  Rect used = c->min_rect();
  c.reset();
  if (visuals().indent_has_left_vline) {
    // The line stands halfway into the indentation, for example at 29 when the content starts at
    // 38 and the indent is 18. Rounding to a pixel and adding half of one puts a thin line on a
    // pixel's centre, where it stays sharp. It is drawn after the content because its length
    // depends on it.
    float x = painter_.round_to_pixel({rect.min.x - 0.5f * indent, 0}).x + 0.5f * painter_.pixel();
    painter_.line_segment({x, rect.min.y}, {x, used.max.y - 2}, visuals().widgets.noninteractive.bg_stroke);
  }
  // Adds the indentation column back, so the parent continues from its own left edge.
  Rect full{{rect.min.x - indent, used.min.y}, used.max};
  advance_after_rects(full, full);
  return interact(full, id, Sense::hover_only());
}

Galley Ui::layout_text(const RichText& text, float wrap_width) const {
  // The namespace is spelled out because this method hides the free function of the same name.
  return toolkit::layout_text(ctx_->fonts(), text.text(), text.format(style()), wrap_width);
}

Response Ui::label(const RichText& text, WrapMode wrap) {
  const TextFormat fmt = text.format(style());
  WrapMode mode = wrap;
  // Text wraps by default in columns and wrapping rows; in a plain row it runs on in one line.
  if (mode == WrapMode::Default) mode = (layout_.is_vertical() || layout_.main_wrap) ? WrapMode::Wrap : WrapMode::Extend;
  if (mode == WrapMode::Wrap && layout_.main_wrap && layout_.main_dir == Direction::LeftToRight) {
    // In a wrapping row the text starts after the previous item and
    // continues on the rows below.
    Rect avail = available_rect_before_wrap();
    float full = region_.max_rect.width();
    // Laid out over the full width, with the first row pushed in by what the row already holds:
    // with 300 in all and 180 left, the first row starts at 120. The origin is therefore the left
    // edge of the room, not the cursor, and must be taken before the loop moves the cursor.
    float indent = std::max(0.0f, full - avail.width());
    Galley g = toolkit::layout_text(ctx_->fonts(), text.text(), fmt, full, indent, region_.cursor.height());
    Vec2 origin{region_.max_rect.min.x, region_.cursor.min.y};
    Response resp;
    for (size_t i = 0; i < g.rows.size(); ++i) {
      Rect rr = g.row_rect(i).translate(origin);
      if (i == 0 && rr.width() <= 0) continue;  // nothing fitted after the previous item
      // Allocated row by row, so the cursor ends just behind the last row's text and the next
      // widget carries on there. One rectangle for the whole text would send it below.
      Response part = allocate_rect(rr, Sense::hover_only());
      if (!resp.ctx) resp = part;
      else resp |= part;
    }
    painter_.galley(origin, g);
    return resp;
  }
  float width = mode == WrapMode::Wrap ? available_rect_before_wrap().width() : kInf;
  // With no room left the width is kept at 1, so the text still gets laid out.
  Galley g = toolkit::layout_text(ctx_->fonts(), text.text(), fmt, std::max(width, 1.0f));
  // Space is taken even when the text is out of view, since scrolling depends on the full size;
  // only the painting is skipped.
  Response r = allocate_exact_size(g.size, Sense::hover_only());
  if (is_rect_visible(r.rect)) painter_.galley(r.rect.min, g);
  return r;
}

Response Ui::link(const RichText& text, std::optional<Id> id) {
  RichText t = text;
  if (!text.has_color()) t.color(visuals().hyperlink_color);
  Galley g = layout_text(t);
  Response r = exact_size_response(g.size, id, Sense::click());
  // The underline depends on the response, and the response on the laid-out size, so it is
  // switched on in the finished galley, where it does not alter the space taken.
  if (r.hovered || r.has_focus) g.format.underline = true;
  if (r.hovered) ctx_->set_cursor_icon(CursorIcon::PointingHand);
  if (is_rect_visible(r.rect)) painter_.galley(r.rect.min, g);
  return r;
}

Response Ui::selectable_label(bool selected, const RichText& text, std::optional<Id> id) {
  const Vec2 pad = spacing().button_padding;
  Galley g = layout_text(text);
  Vec2 size{g.size.x + 2 * pad.x, std::max(g.size.y + 2 * pad.y, spacing().interact_size.y)};
  // A justified column (a menu) makes it as wide as the column.
  const Rect space = allocate_space(size);
  Response r = interact(space, id ? *id : next_auto_id(), Sense::click());
  if (!is_rect_visible(r.rect)) return r;
  const Widgets& w = visuals().widgets;
  // Pressed is tested first because a pressed widget is usually hovered as well. At rest and
  // unselected, nothing is drawn behind the text.
  const WidgetVisuals& state = r.pressed ? w.active : r.hovered ? w.hovered : w.inactive;
  if (selected || r.hovered || r.pressed) {
    Color32 fill = selected ? visuals().selection.bg_fill : state.weak_bg_fill;
    painter_.rect(r.rect.expand(state.expansion), state.corner_radius, fill,
                  selected ? Stroke{} : state.bg_stroke);
  }
  // A colour set on the text itself wins, then the selection's colour, then that of the widget's
  // state.
  Color32 color = text.has_color() ? g.format.color : selected ? visuals().selection.stroke.color : state.fg_stroke.color;
  painter_.galley({r.rect.min.x + pad.x, r.rect.center().y - g.size.y / 2}, g, color);
  return r;
}

Response Ui::image(const TextureHandle& texture, Vec2 size) {
  Response r = allocate_exact_size(size, Sense::hover_only());
  if (is_rect_visible(r.rect)) painter_.image(texture, r.rect);
  return r;
}

// ---------------------------------------------------------------- Frame

Frame Frame::popup(const Style& s) {
  Frame f;
  f.inner_margin = s.spacing.menu_margin;
  f.corner_radius = s.visuals.menu_corner_radius;
  f.shadow = s.visuals.popup_shadow;
  f.fill = s.visuals.window_fill;
  f.stroke = s.visuals.window_stroke;
  return f;
}

Frame Frame::window(const Style& s) {
  Frame f;
  f.inner_margin = s.spacing.window_margin;
  f.corner_radius = s.visuals.window_corner_radius;
  f.shadow = s.visuals.window_shadow;
  f.fill = s.visuals.window_fill;
  f.stroke = s.visuals.window_stroke;
  return f;
}

// Runs the content first and paints the frame around what it used, since the size is not known
// before. The margin and the border's width are both kept free, because the border is drawn inside
// the frame: a margin of 6 and a border of 1 put the content 7 in from the edge.
Response Frame::show(Ui& ui, const Ui::Content& content) const {
  const float sw = stroke.width;
  const Margin inset{inner_margin.left + sw, inner_margin.right + sw, inner_margin.top + sw, inner_margin.bottom + sw};
  Rect outer_bounds = ui.available_rect_before_wrap();
  Rect inner = shrink_by(shrink_by(outer_bounds, outer_margin), inset);
  inner.max.x = std::max(inner.max.x, inner.min.x);
  inner.max.y = std::max(inner.max.y, inner.min.y);

  ImDrawList* list = ui.painter().draw_list();
  // Two channels let the background be drawn after the content yet end up below it: content goes
  // to channel 1, the frame to channel 0, and merging puts 0 first. A splitter per call lets
  // frames be nested on the same draw list.
  ImDrawListSplitter splitter;
  splitter.Split(list, 2);
  splitter.SetCurrentChannel(list, 1);
  const size_t group = ui.ctx().begin_focus_group();
  auto c = ui.new_child(inner, ui.layout());
  content(*c);
  Rect used = c->min_rect();
  c.reset();
  Rect frame_rect = expand_by(used, inset);
  // The focus group opened before the content is closed here, once the frame's rectangle is known.
  ui.ctx().end_focus_group(group, frame_rect, ui.imgui_window());
  splitter.SetCurrentChannel(list, 0);
  const Painter& p = ui.painter();
  if (backdrop) backdrop(p, frame_rect);
  p.shadow(frame_rect, corner_radius, shadow);
  p.rect_filled(frame_rect, corner_radius, fill);
  p.rect_stroke(frame_rect, corner_radius, stroke, StrokeKind::Inside);
  splitter.Merge(list);
  // The cursor passes the outer margin too, while the response covers just the frame.
  ui.advance_cursor_after_rect(expand_by(frame_rect, outer_margin));
  Response r = ui.interact(frame_rect, ui.next_auto_id(), Sense::hover_only());
  return r;
}

// ---------------------------------------------------------------- ScrollArea

Response ScrollArea::show(Ui& ui, const Ui::Content& content) const {
  Context& ctx = ui.ctx();
  Id id = id_salt ? *id_salt : ui.next_auto_id();
  Rect avail = ui.available_rect_before_wrap();
  // The content's size from the last frame, absent on the first. A content 250 high in 400 of room
  // thus gives an area 250 high when it shrinks to fit.
  auto last = ctx.remembered_size(id);
  float h = std::min(max_height, avail.height());
  if (auto_shrink_height && last) h = std::min(h, last->y);
  // Inside a column of unlimited height nothing bounds the area, and a window needs a finite size:
  // last frame's content height, or 100 before there is one.
  if (!std::isfinite(h)) h = last ? last->y : 100.0f;
  float w = avail.width();
  if (auto_shrink_width && last) w = std::min(w, last->x);
  Rect outer = ui.allocate_space({w, std::max(h, 0.0f)});

  // Dear ImGui's cursor does not follow this layout, so the child window has to be put in place by
  // hand.
  ImGui::SetCursorScreenPos({outer.min.x, outer.min.y});
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings;
  if (!vertical) flags |= ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
  if (horizontal) flags |= ImGuiWindowFlags_HorizontalScrollbar;
  ImGui::BeginChild(id.value, {outer.width(), outer.height()}, false, flags);
  ImGuiWindow* w_child = ImGui::GetCurrentWindow();
  // The smoothed edge of shapes is made one physical pixel wide, whatever the display's scale.
  w_child->DrawList->_FringeScale = 1.0f / ctx.pixels_per_point();
  ImVec2 origin = ImGui::GetCursorScreenPos();
  float content_w = ImGui::GetContentRegionAvail().x;
  Rect clip{{w_child->InnerClipRect.Min.x, w_child->InnerClipRect.Min.y},
            {w_child->InnerClipRect.Max.x, w_child->InnerClipRect.Max.y}};
  Painter painter(ctx, w_child->DrawList, clip);
  // The height is open so that the content is laid out in full and scrolled, not squeezed; the
  // width already leaves out a vertical scroll bar.
  Rect content_rect = Rect::from_min_size({origin.x, origin.y}, {content_w, kInf});
  Vec2 used_size;
  {
    // The inner Ui lives in its own block so that its destructor restores alpha and disabling
    // before EndChild. EndChild is due whatever BeginChild returned.
    Ui inner(ctx, w_child, painter, id.with("content"), content_rect, Layout::top_down(), std::make_shared<Style>(ui.style()),
             ui.is_enabled());
    content(inner);
    used_size = inner.min_rect().size();
    note_window_content(w_child, inner.min_rect());
  }
  ImGui::EndChild();
  ctx.remember_size(id, used_size);
  return ui.interact(outer, id, Sense::hover_only());
}

// ---------------------------------------------------------------- floating windows

namespace {

// Runs `content` in a floating window at `pos` and returns its size.
Vec2 floating_window(Context& ctx, const std::string& name, Id id, Vec2 pos, ImGuiWindowFlags flags, bool front,
                     const Ui::Content& content) {
  // Applies to the window begun next, so it has to come before Begin.
  ImGui::SetNextWindowPos({pos.x, pos.y});
  ImGui::Begin(name.c_str(), nullptr, flags);
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  w->DrawList->_FringeScale = 1.0f / ctx.pixels_per_point();
  if (front) ImGui::BringWindowToDisplayFront(w);
  // Shadows may fall outside the window.
  w->DrawList->PushClipRectFullScreen();
  Painter painter(ctx, w->DrawList, ctx.screen_rect());
  Rect max_rect = Rect::from_min_size(pos, {std::max(1.0f, ctx.screen_rect().max.x - pos.x), kInf});
  Vec2 size;
  {
    // Gone before End for the same reason as in ScrollArea. It holds a copy of the context's
    // style, so content that changes its style does not change the context's.
    Ui ui(ctx, w, painter, id, max_rect, Layout::top_down(), std::make_shared<const Style>(ctx.style()), true);
    if (!ctx.remembered_size(id)) ui.set_opacity(0);  // first frame: measure only
    content(ui);
    size = ui.min_rect().size();
  }
  w->DrawList->PopClipRect();
  ImGui::End();
  auto before = ctx.remembered_size(id);
  // Differences up to half a unit are ignored; otherwise rounding that flickers between two sizes
  // would ask for frames without end. A change from 120 to 120.3 is not stored, one to 121 is.
  if (!before || std::abs(before->x - size.x) > 0.5f || std::abs(before->y - size.y) > 0.5f) {
    ctx.remember_size(id, size);
    ctx.request_repaint();  // placed from its size: settle next frame
  }
  return size;
}

Vec2 clamp_into(Rect screen, Vec2 pos, Vec2 size) {
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow. On a screen from 0 to 800, a window 200 wide at 700 moves to 600, and one 900 wide
  // starts at 0.
  pos.x = std::clamp(pos.x, screen.min.x, std::max(screen.min.x, screen.max.x - size.x));
  pos.y = std::clamp(pos.y, screen.min.y, std::max(screen.min.y, screen.max.y - size.y));
  return pos;
}

}  // namespace

Response Area::show(Context& ctx, const Ui::Content& content) const {
  // The position depends on the size of the last frame. Without one it is worked out for zero
  // size, and floating_window keeps that frame transparent and asks for another.
  Vec2 size = ctx.remembered_size(id).value_or(Vec2{});
  Rect screen = ctx.screen_rect();
  Vec2 anchor_point = anchor_align.align_size_within({0, 0}, screen).min + anchor_offset;
  Rect r = anchor_align.anchor_size(anchor_point, size);
  ImGuiWindowFlags flags = kFloatingFlags | ImGuiWindowFlags_NoNav;
  // Input then passes through to whatever lies beneath.
  if (!interactable) flags |= ImGuiWindowFlags_NoInputs;
  Vec2 used = floating_window(ctx, window_name("area", id), id, r.min, flags, order == Order::Foreground, content);
  Response resp;
  resp.ctx = &ctx;
  resp.id = id;
  resp.rect = Rect::from_min_size(r.min, used);
  return resp;
}

void popup_below_widget(Ui& ui, Id id, const Response& anchor, float min_width, const Ui::Content& content) {
  Context& ctx = ui.ctx();
  if (!ctx.is_popup_open(id)) return;
  ctx.mark_popup_drawn();
  // Read before the content runs, since the content may close this popup or open another.
  const uint64_t opened = ctx.popup_opened_frame();
  Vec2 size = ctx.remembered_size(id).value_or(Vec2{min_width, 0});
  Rect screen = ctx.screen_rect();
  Vec2 pos = anchor.rect.left_bottom();
  // Goes above only if it fits there: with the screen ending at 600 and a widget from 560 to 580,
  // a popup 100 high opens at 460. If neither side has room it stays below and clamp_into moves it
  // up, over the widget if need be.
  if (pos.y + size.y > screen.max.y && anchor.rect.min.y - size.y >= screen.min.y)
    pos.y = anchor.rect.min.y - size.y;  // above the widget when it does not fit below
  pos = clamp_into(screen, pos, size);
  const Style& style = ctx.style();
  const Id content_id = id.with("content");
  ctx.begin_popup_focus(id);
  floating_window(ctx, window_name("popup", id), id, pos, kFloatingFlags, true, [&](Ui& ui_popup) {
    Frame::popup(style).show(ui_popup, [&](Ui& inner) {
      // Entries span the popup, which is as wide as its widest entry.
      inner.set_max_width(std::max(min_width, ctx.remembered_size(content_id).value_or(Vec2{}).x));
      inner.with_layout(Layout::top_down_justified(), [&](Ui& col) {
        col.set_min_width(min_width);
        content(col);
      });
      ctx.remember_size(content_id, inner.min_rect().size());
    });
  });
  ctx.end_popup_focus();
  // Checked after the content, so an entry gets its click before the popup closes, and a release
  // anywhere closes it, inside or out. The release in the frame that opened the popup is left out,
  // or the opening click would close it at once.
  if (ctx.escape_pressed() || ctx.popup_clicked_by_key(id) || (ctx.pointer_released() && ctx.frame_number() > opened)) {
    // Asked again because the content may have closed this popup or opened another one, which must
    // stay open.
    if (ctx.is_popup_open(id)) ctx.close_popup();
    ctx.request_repaint();
  }
}

void show_tooltip(Context& ctx, Id id, const Ui::Content& content, std::optional<Rect> below) {
  if (ctx.tooltip_shown_this_frame()) return;
  Id tid = id.with("tooltip");
  Vec2 size = ctx.remembered_size(tid).value_or(Vec2{});
  Vec2 pos = ctx.show_tooltip_at(tid, ctx.pointer_pos().value_or(Vec2{}) + Vec2{12, 18});
  if (below) {
    // Clear of the focus mark.
    constexpr float kGap = 6;
    pos = below->left_bottom() + Vec2{0, kGap};
    // Moves above the widget if it fits there, with the same gap; otherwise the clamp below
    // decides.
    if (pos.y + size.y > ctx.screen_rect().max.y && below->min.y - kGap - size.y >= ctx.screen_rect().min.y)
      pos.y = below->min.y - kGap - size.y;
  }
  pos = clamp_into(ctx.screen_rect(), pos, size);
  const Style& style = ctx.style();
  // Tooltips share one window name, which works because a second one in the same frame is turned
  // away at the top. Their sizes are remembered apart, under each widget's own id.
  floating_window(ctx, "##vf_tooltip", tid, pos,
                  kFloatingFlags | ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoNav,
                  false, [&](Ui& ui) { Frame::popup(style).show(ui, content); });
}

// Draws a clickable header and, below it, as much of the body as has unfolded. The returned
// response is the header's, whatever the body does. A closed section does not run its body at all,
// so the body must not hold work that has to happen on each frame.
Response collapsing_section(Ui& ui, Id id, bool default_open, const Ui::Content& header, const Ui::Content& body) {
  Context& ctx = ui.ctx();
  bool open = ctx.section_open(id, default_open);
  Response button;
  float t = 0;  // how far the body has unfolded
  ui.horizontal([&](Ui& row) {
    const float size = row.spacing().icon_width;
    // Space is taken first to keep the triangle left of the header, but it is painted last, as its
    // colour depends on whether the finished row is hovered.
    const Rect triangle = row.allocate_space({size, size});
    header(row);
    // The triangle and the header's content are one button.
    button = row.interact(row.min_rect(), id.with("toggle"), Sense::click());
    if (button.clicked) {
      // Switched before animate_bool is called, so the animation starts in the frame of the click.
      open = !open;
      ctx.set_section_open(id, open);
    }
    if (button.hovered) ctx.set_cursor_icon(CursorIcon::PointingHand);
    t = ctx.animate_bool(id, open, row.style().animation_time);
    // A triangle pointing right when closed, down when open, turning between.
    const WidgetVisuals& vis = button.hovered ? row.visuals().widgets.hovered : row.visuals().widgets.inactive;
    Vec2 c = triangle.center();
    float r = size * 0.3f;
    // A quarter turn in all. With y pointing down, the tip at (r, 0) ends at (0, r), which is
    // below the centre.
    float a = t * std::numbers::pi_v<float> / 2;
    Vec2 pts[3] = {{r, 0}, {-r * 0.5f, r * 0.87f}, {-r * 0.5f, -r * 0.87f}};
    for (Vec2& p : pts) p = c + Vec2{p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a)};
    row.painter().convex_polygon(pts, vis.fg_stroke.color);
  });
  if (t <= 0) return button;
  Id body_id = id.with("body");
  Rect avail = ui.available_rect_before_wrap();
  // The height measured when the body last ran. A body not yet measured counts as 0 high, so its
  // first animated frame shows nothing but records its size.
  float full = ctx.remembered_size(body_id).value_or(Vec2{0, 0}).y;
  if (t >= 1) {
    Vec2 used;
    ui.scope([&](Ui& b) {
      body(b);
      used = b.min_rect().size();
    });
    ctx.remember_size(body_id, used);
    return button;
  }
  // Animating: lay the body out whole, show the part that has unfolded.
  float visible_h = full * t;
  // With a full height of 200 and t at 0.25, the top 50 is shown. The extra 100 at each side means
  // the clip cuts at the bottom and not the small overhang of, say, a hovered entry.
  Rect clip{{avail.min.x - 100, avail.min.y}, {avail.max.x + 100, avail.min.y + visible_h}};
  Vec2 used;
  Painter saved = ui.painter();
  // The parent gives up just the visible height, so the widgets below slide along as the body
  // unfolds.
  Rect space = ui.allocate_space({avail.width(), visible_h});
  // Built directly, not through child(), to give the body a clipped painter and unlimited height.
  // The parent is not advanced by its size, since the space was already taken above.
  auto inner = std::make_unique<Ui>(ctx, ui.imgui_window(), saved.with_clip_rect(clip), body_id,
                                    Rect{{space.min.x, space.min.y}, {avail.max.x, kInf}}, ui.layout(),
                                    std::make_shared<Style>(ui.style()), ui.is_enabled());
  body(*inner);
  used = inner->min_rect().size();
  inner.reset();
  ctx.remember_size(body_id, used);
  return button;
}

}  // namespace vorflux::toolkit

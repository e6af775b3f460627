#pragma once
// Immediate-mode layout over Dear ImGui: a Ui is a region that places
// widgets one after another in its layout's direction (top-down, or in rows
// left to right or right to left, optionally wrapping), with the style's
// item spacing between them. Rows centre their items vertically; a row
// grows to its tallest item. Child regions (rows, columns, frames, scroll
// areas, sections) are given as callbacks and run at once.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/context.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/painter.hpp"
#include "toolkit/style.hpp"

struct ImGuiWindow;

namespace vorflux::toolkit {

enum class Direction { LeftToRight, RightToLeft, TopDown, BottomUp };

struct Layout {
  Direction main_dir = Direction::TopDown;
  bool main_wrap = false;
  Align cross_align = Align::Min;
  bool cross_justify = false;  // items take the whole cross size

  static Layout top_down(Align cross = Align::Min) { return {Direction::TopDown, false, cross, false}; }
  static Layout top_down_justified(Align cross = Align::Min) { return {Direction::TopDown, false, cross, true}; }
  static Layout left_to_right(Align cross = Align::Center) { return {Direction::LeftToRight, false, cross, false}; }
  static Layout right_to_left(Align cross = Align::Center) { return {Direction::RightToLeft, false, cross, false}; }
  Layout with_main_wrap(bool wrap) const {
    Layout l = *this;
    l.main_wrap = wrap;
    return l;
  }
  bool is_horizontal() const { return main_dir == Direction::LeftToRight || main_dir == Direction::RightToLeft; }
  bool is_vertical() const { return !is_horizontal(); }
};

// What a widget reacts to. Hover sensing never blocks other widgets.
struct Sense {
  bool hover = true;
  bool clicks = false;  // also keyboard activation when focused
  bool focus = false;   // takes the keyboard focus (what senses clicks always does)
  static Sense hover_only() { return {true, false, false}; }
  static Sense click() { return {true, true, false}; }
  // Hover and the focus: a widget whose hover text the keyboard reaches.
  static Sense focusable() { return {true, false, true}; }
};

struct Response {
  Context* ctx = nullptr;
  Id id;
  Rect rect;
  bool enabled = true;
  bool hovered = false;           // pointer over it and it may react
  bool contains_pointer = false;  // pointer over it, whatever covers it
  bool clicked = false;           // primary click released on it, or keyboard activation
  bool pressed = false;           // a press that started on it is still held
  bool changed = false;           // the widget changed its value in this frame
  bool has_focus = false;         // it has the keyboard focus and shows its mark

  bool is_pointer_button_down_on() const { return pressed; }
  Response& mark_changed() {
    changed = true;
    return *this;
  }
  // A tooltip with `text` while hovered, or while it has the keyboard
  // focus (below it) when a key moved the focus after the pointer moved.
  Response& on_hover_text(std::string_view text);
  Response& on_hover_ui(const std::function<void(Ui&)>& content);
  Response& on_hover_cursor(CursorIcon icon);
  // Combined response of two widgets (for example the rows of a label).
  Response& operator|=(const Response& other);

 private:
  bool shows_hover_text() const;
};

// Text with its look. Without a style or family it uses the body style;
// without a colour the text colour of the visuals.
class RichText {
 public:
  RichText() = default;
  RichText(std::string text) : text_(std::move(text)) {}
  RichText(const char* text) : text_(text) {}
  RichText& size(float s) { size_ = s; return *this; }
  RichText& family(FontFamily f) { family_ = std::move(f); return *this; }
  RichText& font(FontId f) { size_ = f.size; family_ = std::move(f.family); return *this; }
  RichText& text_style(TextStyle s) { style_ = s; return *this; }
  RichText& small() { return text_style(TextStyle::Small); }
  RichText& color(Color32 c) { color_ = c; return *this; }
  RichText& letter_spacing(float s) { letter_spacing_ = s; return *this; }
  RichText& underline(bool u = true) { underline_ = u; return *this; }

  const std::string& text() const { return text_; }
  TextFormat format(const Style& style) const;
  bool has_color() const { return color_.has_value(); }

 private:
  std::string text_;
  std::optional<TextStyle> style_;
  std::optional<float> size_;
  std::optional<FontFamily> family_;
  std::optional<Color32> color_;
  float letter_spacing_ = 0;
  bool underline_ = false;
};

enum class WrapMode {
  Default,  // wrap in columns and wrapping rows, not in plain rows
  Wrap,     // wrap at the width left
  Extend,   // one line
};

class Ui {
 public:
  using Content = std::function<void(Ui&)>;

  Ui(Context& ctx, ImGuiWindow* window, Painter painter, Id id, Rect max_rect, Layout layout,
     std::shared_ptr<const Style> style, bool enabled);
  ~Ui();
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  Context& ctx() const { return *ctx_; }
  const Painter& painter() const { return painter_; }
  Painter& painter_mut() { return painter_; }
  Id id() const { return id_; }
  Id make_persistent_id(std::string_view salt) const { return id_.with(salt); }
  Id next_auto_id() { return id_.with(uint64_t{++auto_ids_}); }
  const Style& style() const { return *style_; }
  const Visuals& visuals() const { return style_->visuals; }
  const Spacing& spacing() const { return style_->spacing; }
  Style& style_mut();
  Spacing& spacing_mut() { return style_mut().spacing; }
  const Layout& layout() const { return layout_; }
  bool is_enabled() const { return enabled_; }

  // ---- geometry ----
  Rect max_rect() const { return region_.max_rect; }
  Rect min_rect() const { return region_.min_rect; }
  Rect cursor() const { return region_.cursor; }
  Rect available_rect_before_wrap() const;
  Vec2 available_size() const { return available_rect_before_wrap().size(); }
  float available_width() const { return available_size().x; }
  float available_height() const { return available_size().y; }
  Rect clip_rect() const { return painter_.clip_rect(); }
  void set_clip_rect(const Rect& r) { painter_.set_clip_rect(r); }
  bool is_rect_visible(const Rect& r) const { return clip_rect().intersects(r); }
  void set_min_width(float w);
  void set_min_height(float h);
  void set_min_size(Vec2 s) {
    set_min_width(s.x);
    set_min_height(s.y);
  }
  void set_max_width(float w);
  void expand_to_include_rect(const Rect& r);

  // ---- placing ----
  void add_space(float amount);
  // The rectangle for a widget of `size` (the layout may justify it wider).
  Rect allocate_space(Vec2 size);
  Response allocate_response(Vec2 size, Sense sense);
  // Exactly `size`, aligned within what the layout gave. A widget that
  // takes the focus keeps it across frames by an identity of its own.
  Response allocate_exact_size(Vec2 size, Sense sense);
  Response allocate_exact_size(Vec2 size, Id id, Sense sense);
  // A rectangle chosen by the caller; the cursor moves past it.
  Response allocate_rect(const Rect& rect, Sense sense);
  // Moves the cursor past a rectangle the caller placed by hand.
  void advance_cursor_after_rect(const Rect& r) { advance_after_rects(r, r); }
  // A region inside this one at `max_rect`; it takes no space until the
  // caller advances the cursor.
  std::unique_ptr<Ui> new_child(const Rect& max_rect, Layout layout) { return child(max_rect, layout); }
  // Interaction only, no space taken.
  Response interact(const Rect& rect, Id id, Sense sense);
  bool rect_hovered(const Rect& r) const;

  // ---- child regions ----
  Response horizontal(const Content& content);          // a row, items centred vertically
  Response horizontal_wrapped(const Content& content);  // the same, continuing on new lines
  Response vertical(const Content& content);            // a left-aligned column
  Response with_layout(Layout layout, const Content& content);  // the rest of the region
  Response scope(const Content& content) { return with_layout(layout_, content); }
  Response allocate_ui(Vec2 desired, const Content& content);
  Response allocate_ui_with_layout(Vec2 desired, Layout layout, const Content& content);
  // A region of its own at `rect` (the cursor moves past what it used).
  Response allocate_ui_at_rect(const Rect& rect, const Content& content);
  // Disabled content does not react and is drawn at the disabled opacity.
  Response add_enabled_ui(bool enabled, const Content& content);
  void set_enabled(bool enabled);
  // Everything drawn afterwards in this region is drawn at `opacity`.
  void set_opacity(float opacity);
  // An indented block with the style's guide line on its left.
  Response indent(Id id, const Content& content);

  // ---- widgets ----
  Galley layout_text(const RichText& text, float wrap_width = std::numeric_limits<float>::infinity()) const;
  Response label(const RichText& text, WrapMode wrap = WrapMode::Default);
  Response link(const RichText& text, std::optional<Id> id = std::nullopt);
  Response selectable_label(bool selected, const RichText& text, std::optional<Id> id = std::nullopt);
  Response image(const TextureHandle& texture, Vec2 size);

  ImGuiWindow* imgui_window() const { return window_; }

 private:
  struct Region {
    Rect min_rect;
    Rect max_rect;
    Rect cursor;
  };
  Region region_from_max_rect(const Rect& max_rect) const;
  Rect available_from(const Rect& cursor, const Rect& max_rect) const;
  Rect next_frame_ignore_wrap(const Region& region, Vec2 child) const;
  Rect next_space(Vec2 child) const;
  Rect justify_and_align(const Rect& frame, Vec2 child) const;
  Response exact_size_response(Vec2 size, std::optional<Id> id, Sense sense);
  void advance_after_rects(const Rect& frame, const Rect& widget);
  void note_content(const Rect& r);
  std::unique_ptr<Ui> child(const Rect& max_rect, Layout layout);

  Context* ctx_;
  ImGuiWindow* window_;
  Painter painter_;
  Id id_;
  uint64_t auto_ids_ = 0;
  Layout layout_;
  Region region_;
  std::shared_ptr<const Style> style_;
  std::shared_ptr<Style> own_style_;
  bool enabled_ = true;
  enum class Pushed { Disabled, Alpha };
  std::vector<Pushed> pushed_;
};

// A rectangle around content: shadow, fill and an outline drawn inside its
// edge, with margins inside (between outline and content) and outside.
struct Frame {
  Margin inner_margin;
  Margin outer_margin;
  CornerRadius corner_radius;
  Shadow shadow;
  Color32 fill;
  Stroke stroke;
  // Painted under the frame's shadow and fill once the frame's rectangle
  // is known, so only what spills past the frame shows.
  std::function<void(const Painter&, const Rect& frame_rect)> backdrop;

  static Frame none() { return {}; }
  static Frame popup(const Style& style);
  static Frame window(const Style& style);
  Response show(Ui& ui, const Ui::Content& content) const;
};

// A region that scrolls. Without auto-shrink it keeps its full size when the
// content is smaller; the scroll bar shows only while the content is larger.
struct ScrollArea {
  bool vertical = true;
  bool horizontal = false;
  bool auto_shrink_width = true;
  bool auto_shrink_height = true;
  float max_height = std::numeric_limits<float>::infinity();
  std::optional<Id> id_salt;

  static ScrollArea vertical_only() { return {}; }
  ScrollArea& auto_shrink(bool width, bool height) {
    auto_shrink_width = width;
    auto_shrink_height = height;
    return *this;
  }
  ScrollArea& with_max_height(float h) {
    max_height = h;
    return *this;
  }
  ScrollArea& with_id(Id id) {
    id_salt = id;
    return *this;
  }
  Response show(Ui& ui, const Ui::Content& content) const;
};

enum class Order { Middle, Foreground };

// A floating region above the page, placed by an anchor on the window.
struct Area {
  Id id;
  Align2 anchor_align = Align2::left_top();
  Vec2 anchor_offset;
  bool interactable = true;  // false: pointer input passes through
  Order order = Order::Foreground;

  explicit Area(Id area_id) : id(area_id) {}
  Area& anchor(Align2 align, Vec2 offset) {
    anchor_align = align;
    anchor_offset = offset;
    return *this;
  }
  Area& set_interactable(bool on) {
    interactable = on;
    return *this;
  }
  Area& set_order(Order o) {
    order = o;
    return *this;
  }
  Response show(Context& ctx, const Ui::Content& content) const;
};

// The popup `id` under `anchor` while it is open (Context::toggle_popup
// opens it). It closes on Escape and on any click made after the frame it
// opened in; a click on its own controls (also by the keyboard) takes
// effect first.
void popup_below_widget(Ui& ui, Id id, const Response& anchor, float min_width, const Ui::Content& content);

// A tooltip near the pointer for this frame (one per frame), where it first
// showed while it stays shown, or below the widget at `below` (above it when
// it does not fit there).
void show_tooltip(Context& ctx, Id id, const Ui::Content& content, std::optional<Rect> below = std::nullopt);

// A section opened and closed by its header (click or keyboard): the
// triangle and what `header` draws beside it in the header row are one
// button. `body` runs while the section is open or animating. Returns the
// header's response.
Response collapsing_section(Ui& ui, Id id, bool default_open, const Ui::Content& header,
                            const Ui::Content& body);

}  // namespace vorflux::toolkit

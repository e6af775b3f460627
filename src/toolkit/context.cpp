#include "toolkit/context.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <utility>

#include "toolkit/painter.hpp"
#include "toolkit/ui.hpp"

namespace vorflux::toolkit {

struct Context::Focusable {
  Id id;
  Rect rect;
  Painter painter;
  ImGuiWindow* window;
  std::optional<Id> popup;
  float opacity;  // of its scope: a popup's first frame only measures
  std::optional<size_t> group;  // the frame it stands in
};

// The widgets the focus moves among, in reading order.
struct Context::FocusRing {
  std::vector<const Focusable*> widgets;
  bool in_popup = false;  // the open popup's, else the window's
  std::optional<size_t> index_of(std::optional<Id> id) const {
    for (size_t i = 0; id && i < widgets.size(); ++i)
      if (widgets[i]->id == *id) return i;
    return std::nullopt;
  }
};

namespace {

bool key_pressed(ImGuiKey_ key, bool repeat) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), repeat); }

// Two widgets of one window that overlap by half the lower one's height
// stand in one row.
bool same_row(const Rect& a, const Rect& b) {
  const float overlap = std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y);
  return overlap > 0.5f * std::min(a.height(), b.height());
}

float distance_x(const Rect& a, const Rect& b) { return std::abs(a.center().x - b.center().x); }

// Widgets of one window that stand in one row, in a ring of them.
template <class Ring>
bool row_neighbours(const Ring& ring, size_t a, size_t b) {
  return ring[a]->window == ring[b]->window && same_row(ring[a]->rect, ring[b]->rect);
}

// Reading order: each row left to right (a row laid out from the right
// edge registers its widgets right to left).
template <class Ring>
void order_rows(Ring& ring) {
  for (size_t i = 0; i < ring.size();) {
    size_t j = i + 1;
    while (j < ring.size() && row_neighbours(ring, j, j - 1)) ++j;
    std::stable_sort(ring.begin() + static_cast<std::ptrdiff_t>(i), ring.begin() + static_cast<std::ptrdiff_t>(j),
                     [](const auto* a, const auto* b) { return a->rect.min.x < b->rect.min.x; });
    i = j;
  }
}

// Where an arrow key takes the focus from `at`: along its row, or to the
// widget of the row above or below nearest to it across; none at an edge.
template <class Ring>
std::optional<size_t> arrow_target(const Ring& ring, size_t at, bool left, bool right, bool up, bool down) {
  const size_t n = ring.size();
  auto row_start = [&](size_t i) {
    while (i > 0 && row_neighbours(ring, i - 1, i)) --i;
    return i;
  };
  auto row_end = [&](size_t i) {  // one past the row's last widget
    while (i + 1 < n && row_neighbours(ring, i + 1, i)) ++i;
    return i + 1;
  };
  const size_t first = row_start(at), last = row_end(at);
  if (left) return at > first ? std::optional(at - 1) : std::nullopt;
  if (right) return at + 1 < last ? std::optional(at + 1) : std::nullopt;
  std::optional<size_t> row;
  if (down && last < n) row = last;
  if (up && first > 0) row = row_start(first - 1);
  if (!row) return std::nullopt;
  const Rect& from = ring[at]->rect;
  size_t to = *row;
  for (size_t k = *row; k < row_end(*row); ++k)
    if (distance_x(ring[k]->rect, from) < distance_x(ring[to]->rect, from)) to = k;
  return to;
}

// The mark: a ring 2 points out from the widget's edge, 2 points wide.
constexpr float kMarkGap = 2;
constexpr float kMarkWidth = 2;
constexpr float kMarkExtent = kMarkGap + kMarkWidth;
// How far past its clip the mark may reach sideways: a widget as wide as
// its scroll region (or a little wider) keeps its whole mark in the margin
// beside the region.
constexpr float kMarkSideways = 12;

ImVec4 to_vec4(Color32 c) {
  // Dear ImGui takes straight alpha, while the style's colours are premultiplied.
  Rgba8 s = unpremultiply(c);
  return {s.r / 255.0f, s.g / 255.0f, s.b / 255.0f, s.a / 255.0f};
}

// The few Dear ImGui colours its own parts still paint with: the scroll
// bars, and the text and selection of a text field. Everything else, the
// focus mark included, is painted by the toolkit.
void apply_to_imgui(const Style& s, ImGuiStyle& im) {
  const Visuals& v = s.visuals;
  im.WindowPadding = {0, 0};
  im.WindowBorderSize = 0;
  im.ChildBorderSize = 0;
  im.PopupBorderSize = 0;
  im.FrameBorderSize = 0;
  im.WindowRounding = 0;
  im.ItemSpacing = {s.spacing.item_spacing.x, s.spacing.item_spacing.y};
  im.ScrollbarSize = s.spacing.scroll_bar_width;
  im.ScrollbarRounding = s.spacing.scroll_bar_width / 2;
  im.DisabledAlpha = v.disabled_alpha;
  im.WindowMinSize = {1, 1};
  im.AntiAliasedFill = true;
  im.AntiAliasedLines = true;
  auto* c = im.Colors;
  for (int i = 0; i < ImGuiCol_COUNT; ++i) c[i] = {0, 0, 0, 0};
  c[ImGuiCol_Text] = to_vec4(v.text_color());
  c[ImGuiCol_TextDisabled] = to_vec4(v.widgets.noninteractive.fg_stroke.color);
  c[ImGuiCol_ScrollbarBg] = {0, 0, 0, 0};
  c[ImGuiCol_ScrollbarGrab] = to_vec4(v.scroll_grab.idle);
  c[ImGuiCol_ScrollbarGrabHovered] = to_vec4(v.scroll_grab.hovered);
  c[ImGuiCol_ScrollbarGrabActive] = to_vec4(v.scroll_grab.dragged);
  c[ImGuiCol_TextSelectedBg] = to_vec4(v.selection.bg_fill);
}

}  // namespace

Id Id::make(std::string_view text) {
  // A hash of 0 becomes 1, which keeps made ids apart from a default Id, whose value is 0.
  ImGuiID h = ImHashStr(text.data(), text.size(), 0x5f3759df);
  return {h == 0 ? 1u : h};
}

Id Id::with(std::string_view text) const {
  // The parent's value seeds the hash, so the same text under two parents gives different ids.
  ImGuiID h = ImHashStr(text.data(), text.size(), value);
  return {h == 0 ? 1u : h};
}

Id Id::with(uint64_t n) const {
  ImGuiID h = ImHashData(&n, sizeof n, value);
  return {h == 0 ? 1u : h};
}

ColorImage ColorImage::from_rgba_unmultiplied(int w, int h, std::span<const uint8_t> pixels) {
  ColorImage img;
  img.width = w;
  img.height = h;
  img.rgba.assign(pixels.begin(), pixels.end());
  // Fits the data to the stated size: a 2 x 2 image holds 16 bytes, with missing ones filled as
  // transparent black and extra ones cut.
  img.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
  return img;
}

Context::Context() : scheduler_(std::make_shared<RepaintScheduler>()) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  imgui_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the toolkit is written to disk
  io.LogFilename = nullptr;
  // The keyboard focus is the toolkit's own (see focused()): Dear ImGui's
  // navigation stays off, it tabs only between text fields and treats a
  // scroll region as one item. The keys are the Windows virtual-key codes
  // the Windows backend sets again; a context without a window (tests, an
  // offscreen frame) keeps them.
  const std::pair<ImGuiKey_, int> keys[] = {
      {ImGuiKey_Tab, 9},          {ImGuiKey_LeftArrow, 37}, {ImGuiKey_RightArrow, 39},
      {ImGuiKey_UpArrow, 38},     {ImGuiKey_DownArrow, 40}, {ImGuiKey_PageUp, 33},
      {ImGuiKey_PageDown, 34},    {ImGuiKey_Home, 36},      {ImGuiKey_End, 35},
      {ImGuiKey_Insert, 45},      {ImGuiKey_Delete, 46},    {ImGuiKey_Backspace, 8},
      {ImGuiKey_Space, 32},       {ImGuiKey_Enter, 13},     {ImGuiKey_Escape, 27},
      {ImGuiKey_KeyPadEnter, 13}, {ImGuiKey_A, 'A'},        {ImGuiKey_C, 'C'},
      {ImGuiKey_V, 'V'},          {ImGuiKey_X, 'X'},        {ImGuiKey_Y, 'Y'},
      {ImGuiKey_Z, 'Z'},
  };
  for (const auto& [key, code] : keys) io.KeyMap[key] = code;
  io.ConfigWindowsMoveFromTitleBarOnly = true;
  fonts_ = std::make_unique<Fonts>(io.Fonts);
  styles_[0] = Style::for_theme(Theme::Dark);
  styles_[1] = Style::for_theme(Theme::Light);
  if (previous) ImGui::SetCurrentContext(previous);
}

Context::~Context() {
  // The root Ui works on a window of the Dear ImGui context, so it goes first.
  root_.reset();
  // Repaint handles share the scheduler and may outlive this context, so its waker is removed
  // here.
  scheduler_->set_waker(nullptr);
  ImGui::DestroyContext(imgui_);
}

void Context::send_command(WindowCommand c) {
  // Takes effect at once, so close_requested() is already false for the rest of the frame; the
  // command is queued as well.
  if (c == WindowCommand::CancelClose) close_requested_ = false;
  commands_.push_back(c);
}

std::vector<WindowCommand> Context::take_commands() {
  std::vector<WindowCommand> out;
  // The swap empties the queue, so each command is handed out once.
  out.swap(commands_);
  return out;
}

void Context::set_theme_preference(ThemePreference p) {
  if (p == preference_) return;
  preference_ = p;
  request_repaint();
}

void Context::set_fonts(FontDefinitions defs) {
  fonts_->set_definitions(std::move(defs));
  request_repaint();
}

Galley Context::layout(std::string_view text, const TextFormat& format, float wrap_width) {
  return layout_text(*fonts_, text, format, wrap_width);
}

void Context::set_texture_backend(TextureBackend* backend) { texture_backend_ = backend; }

TextureHandle Context::load_texture(const std::string& name, const ColorImage& image) {
  auto it = textures_.find(name);
  if (it != textures_.end()) {
    // The stored handle is passed by reference, so the renderer can change it, and the copy
    // returned below includes that change.
    if (texture_backend_) (void)texture_backend_->update_texture(it->second, image);
    return it->second;
  }
  TextureHandle h;
  if (texture_backend_) {
    if (auto made = texture_backend_->create_texture(image)) h = *made;
  } else {
    // Without a renderer (tests) textures are only names.
    h.id = reinterpret_cast<void*>(next_fake_texture_++);
    h.size = {static_cast<float>(image.width), static_cast<float>(image.height)};
  }
  textures_[name] = h;
  return h;
}

std::optional<TextureHandle> Context::texture(const std::string& name) const {
  auto it = textures_.find(name);
  if (it == textures_.end()) return std::nullopt;
  return it->second;
}

float Context::animate_bool(Id id, bool value, float duration) {
  bool moving = false;
  // `time_` is fixed by begin_frame, so a second call for the same id in one frame sees no time
  // elapsed and does not speed up the animation.
  float v = animations_.animate_bool(id.value, value, duration, time_, &moving);
  if (moving) request_repaint();
  return v;
}

void Context::open_popup(Id id) {
  // There is one slot, so opening a popup replaces any other. Its widget keeps it open by calling
  // mark_popup_drawn in every frame, this one included.
  open_popup_ = id;
  popup_opened_frame_ = stats_.frames;
}

void Context::toggle_popup(Id id) {
  if (is_popup_open(id)) close_popup();
  else open_popup(id);
}

bool Context::section_open(Id id, bool default_open) const {
  auto it = sections_.find(id.value);
  // The default is not stored, so it applies until set_section_open is called for this id.
  return it == sections_.end() ? default_open : it->second;
}

std::optional<Vec2> Context::remembered_size(Id id) const {
  auto it = sizes_.find(id.value);
  if (it == sizes_.end()) return std::nullopt;
  return it->second;
}

bool Context::hovered_last_frame(Id id) const {
  return std::find(hovered_prev_.begin(), hovered_prev_.end(), id.value) != hovered_prev_.end();
}

std::optional<Vec2> Context::pointer_pos() const {
  const ImGuiIO& io = imgui_->IO;
  // Dear ImGui marks an absent mouse with huge negative coordinates, which must not be taken for a
  // position.
  if (!ImGui::IsMousePosValid(&io.MousePos)) return std::nullopt;
  return Vec2{io.MousePos.x, io.MousePos.y};
}

bool Context::pointer_released() const {
  const ImGuiIO& io = imgui_->IO;
  for (bool r : io.MouseReleased)
    if (r) return true;
  return false;
}

// Without key repeat, holding the key down counts as one press. The lookup goes through the key
// map set in the constructor.
bool Context::escape_pressed() const { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false); }

void Context::set_cursor_icon(CursorIcon icon) {
  ImGui::SetMouseCursor(icon == CursorIcon::PointingHand ? ImGuiMouseCursor_Hand
                        : icon == CursorIcon::Text       ? ImGuiMouseCursor_TextInput
                                                         : ImGuiMouseCursor_Arrow);
}

std::optional<Id> Context::focused() const { return focus_; }

void Context::set_focus(Id id, bool visible) {
  focus_ = id;
  focus_visible_ = visible;
  if (visible) focus_shown_frame_ = stats_.frames;
  request_repaint();
}

Vec2 Context::show_tooltip_at(Id id, Vec2 wanted) {
  const bool kept = tooltip_id_ == id.value && tooltip_frame_ + 1 == stats_.frames;
  if (!kept) tooltip_pos_ = wanted;
  tooltip_id_ = id.value;
  tooltip_frame_ = stats_.frames;
  return tooltip_pos_;
}

bool Context::hover_text_follows_focus() const {
  return focus_visible_ && focus_shown_frame_ >= pointer_moved_frame_;
}

size_t Context::begin_focus_group() {
  focus_groups_.push_back({});
  open_focus_groups_.push_back(focus_groups_.size() - 1);
  return focus_groups_.size() - 1;
}

void Context::end_focus_group(size_t group, const Rect& rect, ImGuiWindow* window) {
  if (group >= focus_groups_.size()) return;
  focus_groups_[group] = {rect, window};
  std::erase(open_focus_groups_, group);
}

void Context::read_focus_keys() {
  const ImGuiIO& io = imgui_->IO;
  focusables_.clear();
  focus_groups_.clear();
  open_focus_groups_.clear();
  focus_activated_ = false;
  key_click_popup_.reset();
  focus_move_ = FocusMove::None;
  focus_activate_ = false;
  if (io.MouseDelta.x != 0 || io.MouseDelta.y != 0) pointer_moved_frame_ = stats_.frames;
  for (bool clicked : io.MouseClicked)
    if (clicked) {
      focus_visible_ = false;
      pointer_moved_frame_ = stats_.frames;
    }
  if (io.KeyCtrl || io.KeyAlt || io.KeySuper) return;
  if (key_pressed(ImGuiKey_Tab, true)) focus_move_ = io.KeyShift ? FocusMove::Previous : FocusMove::Next;
  else if (key_pressed(ImGuiKey_DownArrow, true)) focus_move_ = FocusMove::Down;
  else if (key_pressed(ImGuiKey_UpArrow, true)) focus_move_ = FocusMove::Up;
  else if (key_pressed(ImGuiKey_RightArrow, true)) focus_move_ = FocusMove::Right;
  else if (key_pressed(ImGuiKey_LeftArrow, true)) focus_move_ = FocusMove::Left;
  focus_activate_ = key_pressed(ImGuiKey_Space, false) || key_pressed(ImGuiKey_Enter, false) ||
                    key_pressed(ImGuiKey_KeyPadEnter, false);
}

bool Context::register_focusable(Id id, const Rect& rect, const Painter& painter, ImGuiWindow* window) {
  std::optional<size_t> group;
  if (!open_focus_groups_.empty()) group = open_focus_groups_.back();
  focusables_.push_back({id, rect, painter, window, popup_focus_scope_, ImGui::GetStyle().Alpha, group});
  if (focus_ != id || !focus_activate_ || focus_activated_) return false;
  focus_activated_ = true;
  focus_visible_ = true;
  focus_shown_frame_ = stats_.frames;
  key_click_popup_ = popup_focus_scope_;
  return true;
}

Context::FocusRing Context::focus_ring() const {
  FocusRing ring;
  ring.in_popup = open_popup_ && std::any_of(focusables_.begin(), focusables_.end(),
                                             [&](const Focusable& f) { return f.popup == open_popup_; });
  for (const Focusable& f : focusables_)
    if (ring.in_popup ? f.popup == open_popup_ : !f.popup) ring.widgets.push_back(&f);
  order_rows(ring.widgets);
  return ring;
}

// Where the focus stands in `ring` once a popup that closed has given it
// back, and what it gives back to when the open one closes.
std::optional<size_t> Context::settle_popup_focus(const FocusRing& ring, bool popup_was_open) {
  std::optional<size_t> at = ring.index_of(focus_);
  if (!ring.in_popup && popup_was_open && focus_return_ && !at) {
    focus_ = focus_return_;  // the popup closed while it held the focus
    at = ring.index_of(focus_);
  }
  if (!ring.in_popup) focus_return_.reset();
  if (ring.in_popup && !at) focus_return_ = focus_;  // the last focus outside the popup
  return at;
}

// The widget a key of this frame moves the focus to, from `at`.
std::optional<size_t> Context::focus_move_target(const FocusRing& ring, std::optional<size_t> at) const {
  if (ring.in_popup && !at && (focus_activated_ || focus_move_ != FocusMove::None)) {
    // Opened by the keyboard, or a key pressed while it is open: the focus
    // enters the popup.
    return focus_move_ == FocusMove::Previous || focus_move_ == FocusMove::Up ? ring.widgets.size() - 1 : 0;
  }
  if (focus_move_ == FocusMove::None || ring.widgets.empty()) return std::nullopt;
  const size_t n = ring.widgets.size();
  const bool forward = focus_move_ == FocusMove::Next || focus_move_ == FocusMove::Down || focus_move_ == FocusMove::Right;
  if (!at) return forward ? 0 : n - 1;
  if (focus_move_ == FocusMove::Next) return (*at + 1) % n;
  if (focus_move_ == FocusMove::Previous) return (*at + n - 1) % n;
  return arrow_target(ring.widgets, *at, focus_move_ == FocusMove::Left, focus_move_ == FocusMove::Right,
                      focus_move_ == FocusMove::Up, focus_move_ == FocusMove::Down);
}

// Scrolls the widget's region so that the widget and its mark show, with
// the whole frame it stands in when that fits; true when it scrolls.
bool Context::scroll_into_view(const Focusable& f) const {
  if (!f.window || !(f.window->Flags & ImGuiWindowFlags_ChildWindow)) return false;
  Rect r = f.rect;
  if (f.group) {
    const FocusGroup& g = focus_groups_[*f.group];
    // Dear ImGui keeps the item spacing beyond the rectangle on both ends.
    const float room = f.window->InnerRect.GetHeight() - 2 * (kMarkExtent + ImGui::GetStyle().ItemSpacing.y);
    if (g.window == f.window && g.rect.is_positive() && g.rect.height() <= room) r = g.rect;
  }
  r = r.expand(kMarkExtent);
  const ImVec2 delta = ImGui::ScrollToRectEx(f.window, ImRect(r.min.x, r.min.y, r.max.x, r.max.y),
                                             ImGuiScrollFlags_KeepVisibleEdgeY | ImGuiScrollFlags_NoScrollParent);
  return delta.x != 0 || delta.y != 0;
}

void Context::paint_focus_mark(const Focusable& f) const {
  // Sideways the mark may reach past its clip, over a scroll bar and into
  // the margin beside it, so that it neither is cut nor falls on the
  // widget's own content; where it has no room it is drawn inside.
  const Rect clip = f.painter.clip_rect();
  Rect room = clip;
  room.min.x -= kMarkSideways;
  room.max.x += kMarkSideways;
  // The ring's outer edge is softened over about a pixel beyond its width.
  const float reach = kMarkWidth + 1;
  Rect ring = f.rect.expand(kMarkGap);
  ring.min.x = std::max(ring.min.x, room.min.x + reach);
  ring.max.x = std::min(ring.max.x, room.max.x - reach);
  if (ring.width() <= 0) return;
  Painter painter = f.painter;
  painter.set_clip_rect({{room.min.x, clip.min.y}, {room.max.x, clip.max.y}});
  // Rounded like the widgets.
  const float r = std::min({f.rect.width() / 2, f.rect.height() / 2, 10.0f}) + kMarkGap;
  const Color32 color = multiply(style().visuals.selection.stroke.color, f.opacity);
  painter.rect_stroke(ring, CornerRadius::same(r), {kMarkWidth, color}, StrokeKind::Outside);
}

void Context::finish_focus(bool popup_was_open) {
  const FocusRing ring = focus_ring();
  const std::optional<size_t> at = settle_popup_focus(ring, popup_was_open);
  bool scrolling = false;
  if (const std::optional<size_t> to = focus_move_target(ring, at)) {
    set_focus(ring.widgets[*to]->id, true);
    scrolling = scroll_into_view(*ring.widgets[*to]);
  }
  if (!focus_visible_ || scrolling) return;  // a scrolled widget shows its mark next frame
  if (auto i = ring.index_of(focus_)) paint_focus_mark(*ring.widgets[*i]);
}

Status Context::prepare_fonts() {
  ImGui::SetCurrentContext(imgui_);
  // Every text style of both themes is baked from the start.
  for (const Style& s : styles_)
    for (const auto& [style, id] : s.text_styles) (void)fonts_->face(id);
  // Nothing is baked or uploaded unless the fonts changed, so this can be called before every
  // frame.
  if (!fonts_->needs_rebuild()) return {};
  fonts_->rebuild();
  ImGuiIO& io = ImGui::GetIO();
  io.FontDefault = fonts_->face(style().font(TextStyle::Body)).font;
  if (texture_backend_) return texture_backend_->upload_font_atlas();
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // Fetching the pixels builds the atlas, which Dear ImGui requires before NewFrame; the pixels
  // themselves are not used.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(next_fake_texture_++));
  return {};
}

void Context::begin_frame(const FrameInput& in) {
  ImGui::SetCurrentContext(imgui_);
  now_ = in.now.value_or(Clock::now());
  time_ = std::chrono::duration<double>(now_ - start_).count();
  scheduler_->frame_started(now_);
  screen_size_ = in.screen_size;
  ppp_ = in.pixels_per_point;
  fonts_->set_pixels_per_point(ppp_);
  system_theme_ = in.system_theme;
  close_requested_ = in.close_requested;
  window_visible_ = in.visible;
  hovered_now_.clear();

  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = {std::max(1.0f, screen_size_.x), std::max(1.0f, screen_size_.y)};
  io.DisplayFramebufferScale = {ppp_, ppp_};
  if (io.DeltaTime <= 0) io.DeltaTime = 1.0f / 60.0f;
  apply_to_imgui(style(), ImGui::GetStyle());

  ImGui::NewFrame();
  in_frame_ = true;
  read_focus_keys();
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::Begin("##vorflux_root", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollWithMouse);
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  w->DrawList->_FringeScale = 1.0f / ppp_;
  Painter painter(*this, w->DrawList, screen_rect());
  root_ = std::make_unique<Ui>(*this, w, painter, Id::make("root"), screen_rect(), Layout::top_down(),
                               std::make_shared<const Style>(style()), true);
}

// Valid between begin_frame and end_frame; outside them there is no root Ui to refer to.
Ui& Context::root_ui() { return *root_; }

ImDrawData* Context::end_frame() {
  ImGui::SetCurrentContext(imgui_);
  root_.reset();
  ImGui::End();
  const bool popup_was_open = open_popup_.has_value() || popup_drawn_frame_ == stats_.frames;
  // A popup whose widget was not drawn in this frame is closed.
  if (open_popup_ && popup_drawn_frame_ != stats_.frames) open_popup_.reset();
  finish_focus(popup_was_open);
  hovered_prev_.swap(hovered_now_);
  ImGui::Render();
  in_frame_ = false;
  ++stats_.frames;
  return ImGui::GetDrawData();
}

}  // namespace vorflux::toolkit

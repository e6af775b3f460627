#pragma once
// The toolkit's context: one per window. It owns the Dear ImGui context,
// the fonts, the two themes' styles, textures by name, animations, popup
// and section state, the repaint scheduler and the window commands the
// application sent during a frame. The Windows runtime (toolkit/win) drives
// it; tests drive it without a window.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "toolkit/animation.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/repaint.hpp"
#include "toolkit/style.hpp"
#include "util/result.hpp"

struct ImGuiContext;
struct ImGuiWindow;
struct ImDrawData;

namespace vorflux::toolkit {

class Ui;
class Context;
class Painter;

// Identity of a widget, area, popup or animation across frames.
struct Id {
  uint32_t value = 0;
  static Id make(std::string_view text);
  Id with(std::string_view text) const;
  Id with(uint64_t n) const;
  friend bool operator==(Id, Id) = default;
};

// Straight-alpha RGBA pixels, rows from the top.
struct ColorImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  static ColorImage from_rgba_unmultiplied(int w, int h, std::span<const uint8_t> pixels);
};

// A texture as the painter draws it: the renderer's id and the part of the
// texture that holds the image (a renderer may pad the edges).
struct TextureHandle {
  void* id = nullptr;
  Rect uv{{0, 0}, {1, 1}};
  Vec2 size;  // pixels
  friend bool operator==(const TextureHandle&, const TextureHandle&) = default;
};

// Implemented by each renderer. Textures are sampled linearly with their
// edges clamped.
class TextureBackend {
 public:
  virtual ~TextureBackend() = default;
  [[nodiscard]] virtual Result<TextureHandle> create_texture(const ColorImage& image) = 0;
  [[nodiscard]] virtual Status update_texture(TextureHandle& handle, const ColorImage& image) = 0;
  // Uploads the font atlas after the fonts were baked again.
  [[nodiscard]] virtual Status upload_font_atlas() = 0;
};

enum class WindowCommand {
  Show,
  Hide,
  Restore,  // out of the minimised state
  Focus,
  Close,
  CancelClose,
  AlwaysOnTop,
  NormalLevel,
};

enum class CursorIcon { Default, PointingHand, Text };

struct FrameStats {
  uint64_t frames = 0;     // frames run (logic and drawing)
  uint64_t presented = 0;  // frames shown on screen
  uint64_t unchanged = 0;  // frames not presented: they drew what the screen already shows
  double last_build_seconds = 0;   // logic + drawing of the last frame, without the present
  double total_build_seconds = 0;
};

// What the runtime hands to one frame.
struct FrameInput {
  Vec2 screen_size;  // points
  float pixels_per_point = 1;
  std::optional<Theme> system_theme;
  bool close_requested = false;  // a close of the window is pending
  bool visible = true;           // shown and not minimised
  std::optional<Clock::time_point> now{};  // a clock of the caller's (tests); else the steady clock
};

class Context {
 public:
  Context();
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // ---- time, frames and repaints ----
  double time() const { return time_; }  // seconds since the context was made
  Clock::time_point now() const { return now_; }
  uint64_t frame_number() const { return stats_.frames; }
  const FrameStats& stats() const { return stats_; }
  FrameStats& stats_mut() { return stats_; }
  void request_repaint() { scheduler_->request_now(); }
  void request_repaint_after(Clock::duration d) { scheduler_->request_after(d); }
  RepaintHandle repaint_handle() const { return RepaintHandle(scheduler_); }
  const std::shared_ptr<RepaintScheduler>& scheduler() const { return scheduler_; }

  // ---- the window ----
  void send_command(WindowCommand c);
  // A close of the window was requested and runs at the end of this frame
  // unless the application sends CancelClose.
  bool close_requested() const { return close_requested_; }
  // The window was shown, and not minimised, when this frame began.
  bool window_visible() const { return window_visible_; }
  std::vector<WindowCommand> take_commands();
  Rect screen_rect() const { return {{0, 0}, screen_size_}; }
  float pixels_per_point() const { return ppp_; }

  // ---- themes and styles ----
  void set_theme_preference(ThemePreference p);
  ThemePreference theme_preference() const { return preference_; }
  std::optional<Theme> system_theme() const { return system_theme_; }
  Theme theme() const { return resolve_theme(preference_, system_theme_, fallback_theme_); }
  const Style& style() const { return styles_[theme() == Theme::Light ? 1 : 0]; }
  Style& style_of(Theme t) { return styles_[t == Theme::Light ? 1 : 0]; }
  void set_visuals_of(Theme t, const Visuals& v) { style_of(t).visuals = v; }

  // ---- fonts and text ----
  void set_fonts(FontDefinitions defs);
  Fonts& fonts() { return *fonts_; }
  Galley layout(std::string_view text, const TextFormat& format,
                float wrap_width = std::numeric_limits<float>::infinity());

  // ---- textures ----
  void set_texture_backend(TextureBackend* backend);
  // Loads or replaces the texture called `name`.
  TextureHandle load_texture(const std::string& name, const ColorImage& image);
  std::optional<TextureHandle> texture(const std::string& name) const;

  // ---- per-identity state ----
  float animate_bool(Id id, bool value, float duration_seconds);
  bool is_popup_open(Id id) const { return open_popup_ && *open_popup_ == id; }
  void open_popup(Id id);
  void toggle_popup(Id id);
  void close_popup() { open_popup_.reset(); }
  uint64_t popup_opened_frame() const { return popup_opened_frame_; }
  void mark_popup_drawn() { popup_drawn_frame_ = stats_.frames; }
  bool section_open(Id id, bool default_open) const;
  void set_section_open(Id id, bool open) { sections_[id.value] = open; }
  // Sizes remembered from the last frame (areas, collapsing bodies).
  std::optional<Vec2> remembered_size(Id id) const;
  void remember_size(Id id, Vec2 size) { sizes_[id.value] = size; }
  // Whether the pointer was over the widget `id` in the previous frame.
  bool hovered_last_frame(Id id) const;

  // ---- keyboard focus ----
  // Every enabled widget that senses clicks takes the focus, and so does
  // one that asks for the focus alone (to show its hover text). Tab and
  // Shift+Tab move it through them in drawing order (the widgets of one row
  // left to right), wrapping at the ends; the arrows move it to the row
  // above or below (the nearest widget there) or along the row. Space and
  // Enter click the focused widget. While a popup is open the focus stays
  // among its widgets; when the popup closes it goes back to where it was.
  // A pointer press moves the focus to the widget pressed and hides the
  // mark until a key moves the focus again. A widget the focus moves to is
  // scrolled into view with the whole frame it stands in, when that fits.
  std::optional<Id> focused() const;
  bool focus_visible() const { return focus_visible_; }
  void set_focus(Id id, bool visible);
  // A key moves the focus at the end of this frame. Content that leaves out
  // what is out of view lays it out in such a frame, so that the widgets
  // there take part.
  bool focus_moves() const { return focus_move_ != FocusMove::None; }
  // Registers a focusable widget at `rect` (drawn with `painter` in
  // `window`); returns true when the keyboard clicks it in this frame.
  // Ui::interact calls this.
  bool register_focusable(Id id, const Rect& rect, const Painter& painter, ImGuiWindow* window);
  // Widgets registered between these two belong to the popup `id`.
  void begin_popup_focus(Id id) { popup_focus_scope_ = id; }
  void end_popup_focus() { popup_focus_scope_.reset(); }
  // Widgets registered between these two stand in one frame (a card) at
  // `rect` in `window`: a focused one scrolled into view brings the whole
  // frame in when it fits. Frame::show calls these.
  [[nodiscard]] size_t begin_focus_group();
  void end_focus_group(size_t group, const Rect& rect, ImGuiWindow* window);
  // Whether a hover text goes with the keyboard focus rather than the
  // pointer: the mark shows and a key moved the focus after the pointer
  // last moved.
  bool hover_text_follows_focus() const;
  // The keyboard clicked a widget of the popup `id` in this frame.
  bool popup_clicked_by_key(Id id) const { return focus_activated_ && key_click_popup_ == id; }

  // ---- input of this frame ----
  std::optional<Vec2> pointer_pos() const;
  bool pointer_released() const;  // a mouse button went up in this frame
  bool escape_pressed() const;
  void set_cursor_icon(CursorIcon icon);

  // ---- frame driving (the runtime, or a test) ----
  // Bakes fonts if needed (the texture backend then uploads them).
  [[nodiscard]] Status prepare_fonts();
  void begin_frame(const FrameInput& input);
  Ui& root_ui();
  ImDrawData* end_frame();
  ImGuiContext* imgui() const { return imgui_; }
  bool tooltip_shown_this_frame() const { return tooltip_frame_ == stats_.frames; }
  // Marks this frame's tooltip shown and says where it stands: where it
  // stood in the frame before while the same one stays shown (as Windows
  // keeps a tooltip still under a pointer that moves on), else at `wanted`.
  Vec2 show_tooltip_at(Id id, Vec2 wanted);
  // Registers a hovered widget for hovered_last_frame().
  void note_hovered(Id id) { hovered_now_.push_back(id.value); }

 private:
  enum class FocusMove { None, Next, Previous, Up, Down, Left, Right };
  struct Focusable;
  struct FocusGroup {
    Rect rect = Rect::nothing();
    ImGuiWindow* window = nullptr;
  };
  struct FocusRing;
  void read_focus_keys();
  void finish_focus(bool popup_was_open);
  FocusRing focus_ring() const;
  std::optional<size_t> settle_popup_focus(const FocusRing& ring, bool popup_was_open);
  std::optional<size_t> focus_move_target(const FocusRing& ring, std::optional<size_t> at) const;
  bool scroll_into_view(const Focusable& f) const;
  void paint_focus_mark(const Focusable& f) const;

  ImGuiContext* imgui_ = nullptr;
  std::unique_ptr<Fonts> fonts_;
  std::shared_ptr<RepaintScheduler> scheduler_;
  Style styles_[2];
  ThemePreference preference_ = ThemePreference::System;
  std::optional<Theme> system_theme_;
  Theme fallback_theme_ = Theme::Dark;
  TextureBackend* texture_backend_ = nullptr;
  std::map<std::string, TextureHandle> textures_;
  uintptr_t next_fake_texture_ = 1;
  AnimationStore animations_;
  std::optional<Id> open_popup_;
  uint64_t popup_opened_frame_ = 0;
  uint64_t popup_drawn_frame_ = 0;
  std::unordered_map<uint32_t, bool> sections_;
  std::unordered_map<uint32_t, Vec2> sizes_;
  std::vector<uint32_t> hovered_prev_, hovered_now_;
  std::vector<WindowCommand> commands_;
  bool close_requested_ = false;
  bool window_visible_ = true;
  bool in_frame_ = false;
  Clock::time_point start_ = Clock::now();
  Clock::time_point now_ = start_;
  double time_ = 0;
  Vec2 screen_size_{800, 600};
  float ppp_ = 1;
  FrameStats stats_;
  uint64_t tooltip_frame_ = UINT64_MAX;
  uint64_t tooltip_id_ = 0;
  Vec2 tooltip_pos_{};
  std::unique_ptr<Ui> root_;
  std::vector<Focusable> focusables_;  // this frame's, in drawing order
  std::optional<Id> focus_;
  std::optional<Id> focus_return_;  // where the focus goes when the popup closes
  std::optional<Id> popup_focus_scope_;
  bool focus_visible_ = false;
  FocusMove focus_move_ = FocusMove::None;
  bool focus_activate_ = false;   // Space or Enter went down in this frame
  bool focus_activated_ = false;  // and the focused widget took it
  std::optional<Id> key_click_popup_;  // the popup of that widget
  std::vector<FocusGroup> focus_groups_;  // this frame's
  std::vector<size_t> open_focus_groups_;
  uint64_t focus_shown_frame_ = 0;     // a key (or set_focus) last showed the focus
  uint64_t pointer_moved_frame_ = 0;   // the pointer last moved or pressed
};

// The application the runtime drives: frame logic, then drawing, on every
// frame (also while the window is hidden or minimised); the exit step once
// when the window has closed for good.
class App {
 public:
  virtual ~App() = default;
  virtual void frame_logic(Context&) {}
  virtual void draw(Context& ctx, Ui& window) = 0;
  virtual void on_exit() {}
  // Premultiplied colour the window is cleared with before drawing.
  virtual Color32 clear_color(const Visuals& visuals) const { return visuals.panel_fill; }
};

// What the creator gets once the native window exists.
struct CreationContext {
  Context& ctx;
  RepaintHandle repaint;
};

using AppCreator = std::function<Result<std::unique_ptr<App>>(CreationContext&)>;

}  // namespace vorflux::toolkit

#pragma once
// Frames on demand. Anyone may ask for a repaint, now or within a delay,
// from any thread; the window's event loop asks the scheduler whether a
// frame is due and how long it may sleep. The scheduler outlives the window:
// a RepaintHandle kept by a background thread stays safe to call after the
// window is gone (its requests then wake nothing).
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "toolkit/color.hpp"

struct ImDrawData;
struct ImDrawCmd;

namespace vorflux::toolkit {

using Clock = std::chrono::steady_clock;

class RepaintScheduler {
 public:
  // Requests are met by the first frame that starts at or after their time.
  void request_at(Clock::time_point when);
  void request_now() { request_at(Clock::now()); }
  void request_after(Clock::duration delay) { request_at(Clock::now() + delay); }

  // Event-loop side.
  bool due(Clock::time_point now) const;
  std::optional<Clock::time_point> deadline() const;
  // A frame starts at `now`: requests due by then are met; later ones stay,
  // and so do requests made while the frame runs.
  void frame_started(Clock::time_point now);
  uint64_t requests() const;  // how many requests were made (for tests)

  // Called when a request brings the deadline forward, so a sleeping loop
  // wakes up. Cleared when the window goes: once set_waker returns, the old
  // waker is neither running nor called again (it may name a window that
  // is about to be destroyed). The waker must not call back into this.
  void set_waker(std::function<void()> waker);

 private:
  mutable std::mutex mutex_;
  std::optional<Clock::time_point> deadline_;
  uint64_t requests_ = 0;
  // Apart from mutex_, so the event loop never waits on a waker to read
  // its deadline.
  std::mutex waker_mutex_;
  std::function<void()> waker_;
};

// Copyable, thread-safe way to ask a window for frames.
class RepaintHandle {
 public:
  RepaintHandle() = default;
  explicit RepaintHandle(std::shared_ptr<RepaintScheduler> s) : scheduler_(std::move(s)) {}
  void request_repaint() const {
    if (scheduler_) scheduler_->request_now();
  }
  void request_repaint_after(Clock::duration delay) const {
    if (scheduler_) scheduler_->request_after(delay);
  }

 private:
  std::shared_ptr<RepaintScheduler> scheduler_;
};

// What the window presented last. A frame that draws the same (vertices,
// indices, commands with their clip rectangles and textures, the display
// rectangle and scale, the clear colour) would put the same pixels on
// screen, so the window skips the renderer and the present for it: a still
// window under a moving pointer then costs the frame's build, not a
// rasteriser pass. Whatever may have changed the screen or a texture's
// pixels without changing the draw data (a paint message, a resize, the
// window shown again, a texture uploaded) calls forget().
class PresentedFrame {
 public:
  // True when `data` over `clear` draws exactly what was presented last.
  bool same(const ImDrawData& data, Color32 clear) const;
  void remember(const ImDrawData& data, Color32 clear);
  // The next frame is presented whatever it draws.
  void forget() { valid_ = false; }
  bool valid() const { return valid_; }

 private:
  struct Command {
    float clip[4];
    void* texture;
    uint32_t vtx_offset, idx_offset, elem_count;
    friend bool operator==(const Command&, const Command&) = default;
  };
  struct List {
    size_t vertices, indices, commands;  // counts of this list
    friend bool operator==(const List&, const List&) = default;
  };
  using Display = std::array<float, 6>;  // position, size, framebuffer scale
  static Display display_of(const ImDrawData& d);
  static Command command_of(const ImDrawCmd& c);
  bool valid_ = false;
  Color32 clear_;
  Display display_{};
  std::vector<List> lists_;
  std::vector<unsigned char> vertices_, indices_;  // bytes, all lists after each other
  std::vector<Command> commands_;
};

// Frames until the picture settles. Some of a frame's layout comes from the
// frame before (a scroll bar that appears, text wrapped anew at the width
// that is left, card heights measured again, a size placed from the last
// frame), so a frame that changed the screen is followed by another, until
// one draws what the screen already shows: the last frame presented is then
// the settled one. Frames run only to settle stop after kMaxFrames in a row,
// so a layout that never settles cannot keep the window drawing; a frame
// that was asked for (input, a repaint request) starts the count again.
class Settling {
 public:
  static constexpr int kMaxFrames = 8;
  // After each frame: whether input or a repaint request asked for it, and
  // whether it changed what the screen shows.
  void frame_done(bool asked, bool changed);
  // Another frame is due for the picture to settle.
  bool due() const { return due_; }

 private:
  int settling_ = 0;  // frames in a row that ran only to settle
  bool due_ = false;
};

}  // namespace vorflux::toolkit

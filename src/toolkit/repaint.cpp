/*
 * Decides when the next frame is due and whether its draw data differs from the frame last
 * remembered. RepaintScheduler keeps the earliest requested time under a lock, and frame_started
 * drops it once reached. Settling bounds how long changing frames can keep calling for more.
 * PresentedFrame copies the draw data in remember, and same compares a later frame with that copy.
 */
#include "toolkit/repaint.hpp"

#include <imgui.h>

#include <cstring>

namespace vorflux::toolkit {

void RepaintScheduler::request_at(Clock::time_point when) {
  {
    std::lock_guard lock(mutex_);
    ++requests_;
    // An earlier deadline already covers this request, so the waker is not called. With a deadline
    // at 50 ms, a request for 80 is only counted, while one for 20 replaces it and wakes.
    if (deadline_ && *deadline_ <= when) return;
    deadline_ = when;
  }
  // mutex_ is free again here, so the waker can call due or deadline. Holding waker_mutex_ makes
  // set_waker wait for a running waker.
  std::lock_guard lock(waker_mutex_);
  if (waker_) waker_();
}

bool RepaintScheduler::due(Clock::time_point now) const {
  std::lock_guard lock(mutex_);
  return deadline_ && *deadline_ <= now;
}

std::optional<Clock::time_point> RepaintScheduler::deadline() const {
  std::lock_guard lock(mutex_);
  return deadline_;
}

// Has to run before the frame's own code asks for repaints, or an immediate request could be
// dropped with the old one.
void RepaintScheduler::frame_started(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (deadline_ && *deadline_ <= now) deadline_.reset();
}

uint64_t RepaintScheduler::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void RepaintScheduler::set_waker(std::function<void()> waker) {
  std::lock_guard lock(waker_mutex_);
  waker_ = std::move(waker);
}

// settling_ counts unasked frames in a row. From kMaxFrames on, due_ stays false even if frames
// keep changing, until an asked one resets the count.
void Settling::frame_done(bool asked, bool changed) {
  settling_ = asked ? 0 : settling_ + 1;
  due_ = changed && settling_ < kMaxFrames;
}

namespace {

// A command with a callback draws what the callback does: never the same.
bool has_callback(const ImDrawList& list) {
  for (const ImDrawCmd& c : list.CmdBuffer)
    if (c.UserCallback) return true;
  return false;
}

}  // namespace

PresentedFrame::Display PresentedFrame::display_of(const ImDrawData& d) {
  return {d.DisplayPos.x, d.DisplayPos.y, d.DisplaySize.x, d.DisplaySize.y, d.FramebufferScale.x, d.FramebufferScale.y};
}

// Textures are compared by id, so new pixels under the same id do not count as a difference.
PresentedFrame::Command PresentedFrame::command_of(const ImDrawCmd& c) {
  return {{c.ClipRect.x, c.ClipRect.y, c.ClipRect.z, c.ClipRect.w}, c.TextureId, c.VtxOffset, c.IdxOffset, c.ElemCount};
}

bool PresentedFrame::same(const ImDrawData& d, Color32 clear) const {
  if (!valid_ || !(clear == clear_)) return false;
  // Compared as bits, as the vertices are.
  const Display display = display_of(d);
  if (std::memcmp(display.data(), display_.data(), sizeof display) != 0) return false;
  if (static_cast<size_t>(d.CmdListsCount) != lists_.size()) return false;
  size_t vtx = 0, idx = 0, cmd = 0;
  for (int i = 0; i < d.CmdListsCount; ++i) {
    const ImDrawList& l = *d.CmdLists[i];
    const List counts{static_cast<size_t>(l.VtxBuffer.Size), static_cast<size_t>(l.IdxBuffer.Size),
                      static_cast<size_t>(l.CmdBuffer.Size)};
    // Equal counts keep the comparisons below inside the stored data, so this check comes first.
    if (!(counts == lists_[static_cast<size_t>(i)]) || has_callback(l)) return false;
    const size_t vb = counts.vertices * sizeof(ImDrawVert), ib = counts.indices * sizeof(ImDrawIdx);
    // An empty buffer can have null Data, which memcmp must not be given.
    if (vb && std::memcmp(l.VtxBuffer.Data, vertices_.data() + vtx, vb) != 0) return false;
    if (ib && std::memcmp(l.IdxBuffer.Data, indices_.data() + idx, ib) != 0) return false;
    for (const ImDrawCmd& c : l.CmdBuffer)
      if (!(command_of(c) == commands_[cmd++])) return false;
    vtx += vb;
    idx += ib;
  }
  return true;
}

void PresentedFrame::remember(const ImDrawData& d, Color32 clear) {
  // Reset first, so that the early return below leaves a partial copy that same rejects.
  valid_ = false;
  lists_.clear();
  vertices_.clear();
  indices_.clear();
  commands_.clear();
  for (int i = 0; i < d.CmdListsCount; ++i) {
    const ImDrawList& l = *d.CmdLists[i];
    if (has_callback(l)) return;  // stays invalid: the next frame is presented
    lists_.push_back({static_cast<size_t>(l.VtxBuffer.Size), static_cast<size_t>(l.IdxBuffer.Size),
                      static_cast<size_t>(l.CmdBuffer.Size)});
    const auto* v = reinterpret_cast<const unsigned char*>(l.VtxBuffer.Data);
    const auto* x = reinterpret_cast<const unsigned char*>(l.IdxBuffer.Data);
    vertices_.insert(vertices_.end(), v, v + l.VtxBuffer.Size * sizeof(ImDrawVert));
    indices_.insert(indices_.end(), x, x + l.IdxBuffer.Size * sizeof(ImDrawIdx));
    for (const ImDrawCmd& c : l.CmdBuffer) commands_.push_back(command_of(c));
  }
  clear_ = clear;
  display_ = display_of(d);
  valid_ = true;
}

}  // namespace vorflux::toolkit

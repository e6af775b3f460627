/*
 * Ends a running capture at most once and moves its figures out of the shared counters. A non-null
 * session_ marks a live capture; finishing, dropping, assigning over and destroying one all lead
 * to stop_and_join(), which empties it, so later calls find nothing to stop. The counters are
 * taken or cleared only after the join, so that events still being delivered can be counted first.
 */
#include "frames/frame_capture.hpp"

#include <utility>

namespace vorflux {

FrameCapture::FrameCapture(std::shared_ptr<FrameCounters> counters, std::uint64_t generation,
                           std::unique_ptr<CaptureSession> session,
                           std::chrono::milliseconds join_limit)
    : counters_(std::move(counters)),
      generation_(generation),
      session_(std::move(session)),
      join_limit_(join_limit) {}

FrameCapture::FrameCapture(FrameCapture&& other) noexcept
    : counters_(std::move(other.counters_)),
      generation_(other.generation_),
      session_(std::move(other.session_)),
      join_limit_(other.join_limit_) {}

FrameCapture& FrameCapture::operator=(FrameCapture&& other) noexcept {
  if (this != &other) {
    drop_frame_capture(*this);
    counters_ = std::move(other.counters_);
    generation_ = other.generation_;
    session_ = std::move(other.session_);
    join_limit_ = other.join_limit_;
  }
  return *this;
}

FrameCapture::~FrameCapture() { drop_frame_capture(*this); }

void FrameCapture::stop_and_join() {
  // Moving the session out first makes running() false at once and frees the session on return.
  // Callers must have checked that it is not null.
  std::unique_ptr<CaptureSession> session = std::move(session_);
  // A newer capture owns the session of our name now: leave it running.
  if (counters_ && counters_->is_current(generation_)) session->stop_trace();
  session->close_consumer();
  session->join(join_limit_);
}

FpsSnapshot fps_snapshot(const FrameCapture& capture) {
  if (!capture.session_ || !capture.counters_) return {};
  return capture.counters_->snapshot(capture.generation_, capture.session_->counter_now());
}

FrameTotals finish_frame_capture(FrameCapture& capture) {
  if (capture.session_) capture.stop_and_join();
  if (!capture.counters_) return {};
  // A second finish passes the same generation, whose accumulators are gone by then, and gets zero
  // totals.
  return capture.counters_->take(capture.generation_);
}

void drop_frame_capture(FrameCapture& capture) {
  if (!capture.session_) return;
  capture.stop_and_join();
  if (capture.counters_) capture.counters_->clear(capture.generation_);
}

}  // namespace vorflux

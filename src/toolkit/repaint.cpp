/*
 * Keeps the earliest requested frame time under one mutex and the waker under another; request_at
 * releases the first before it takes the second, so the two are never held together.
 */
#include "toolkit/repaint.hpp"

namespace vorflux::toolkit {

void RepaintScheduler::request_at(Clock::time_point when) {
  {
    std::lock_guard lock(mutex_);
    ++requests_;
    // An equal or earlier deadline already covers this request, so it is counted but wakes nobody.
    if (deadline_ && *deadline_ <= when) return;
    deadline_ = when;
  }
  // The waker runs under this lock, which makes set_waker wait until a running call has ended.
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

}  // namespace vorflux::toolkit

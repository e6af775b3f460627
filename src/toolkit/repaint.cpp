#include "toolkit/repaint.hpp"

namespace vorflux::toolkit {

void RepaintScheduler::request_at(Clock::time_point when) {
  std::shared_ptr<std::function<void()>> wake;
  {
    std::lock_guard lock(mutex_);
    ++requests_;
    if (deadline_ && *deadline_ <= when) return;
    deadline_ = when;
    wake = waker_;
  }
  if (wake && *wake) (*wake)();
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
  std::lock_guard lock(mutex_);
  waker_ = waker ? std::make_shared<std::function<void()>>(std::move(waker)) : nullptr;
}

}  // namespace vorflux::toolkit

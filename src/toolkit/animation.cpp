/*
 * Moves values between 0 and 1 by the time elapsed since their last update. The store keeps one
 * per id, created on first use, and the caller supplies the clock.
 */
#include "toolkit/animation.hpp"

#include <algorithm>

namespace vorflux::toolkit {

float BoolAnimation::update(bool target, float duration, double now, double max_step) {
  const float goal = target ? 1.0f : 0.0f;
  if (!started_) {
    started_ = true;
    value_ = goal;
    last_time_ = now;
    moving_ = false;
    return value_;
  }
  double dt = std::clamp(now - last_time_, 0.0, max_step);
  last_time_ = now;
  if (duration <= 0) {
    value_ = goal;
  } else {
    // A duration of 0.2 and 0.016 seconds elapsed give a step of 0.08. The limit lands exactly on
    // the goal, which lets `moving_` become false.
    float step = static_cast<float>(dt / duration);
    value_ = goal > value_ ? std::min(goal, value_ + step) : std::max(goal, value_ - step);
  }
  moving_ = value_ != goal;
  return value_;
}

float AnimationStore::animate_bool(uint32_t id, bool target, float duration, double now, bool* moving,
                                   double max_step) {
  BoolAnimation& a = anims_[id];
  float v = a.update(target, duration, now, max_step);
  if (moving) *moving = a.moving();
  return v;
}

}  // namespace vorflux::toolkit

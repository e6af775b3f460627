#pragma once
// Animated values kept by identity from frame to frame.
#include <cstdint>
#include <unordered_map>

namespace vorflux::toolkit {

// A bool animated linearly between 0 and 1. The first update settles at
// the target at once; afterwards the value moves toward the target at
// 1 / duration per second. Frames come on demand, so the first frame after
// a pause may follow it by seconds: one update moves at most `max_step`
// seconds' worth, and a change starts from where the value was.
class BoolAnimation {
 public:
  static constexpr double kMaxStep = 1.0 / 20.0;
  float update(bool target, float duration, double now, double max_step = kMaxStep);
  float value() const { return value_; }
  bool moving() const { return moving_; }

 private:
  bool started_ = false;
  bool moving_ = false;
  float value_ = 0;
  double last_time_ = 0;
};

class AnimationStore {
 public:
  // Returns the value and whether it is still moving (the caller then asks
  // for another frame).
  float animate_bool(uint32_t id, bool target, float duration, double now, bool* moving,
                     double max_step = BoolAnimation::kMaxStep);
  void clear() { anims_.clear(); }

 private:
  std::unordered_map<uint32_t, BoolAnimation> anims_;
};

}  // namespace vorflux::toolkit

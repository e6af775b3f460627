/*
 * Sorts trace events into present calls and kernel presents and keeps separate statistics for the
 * two behind one mutex. begin() sets up fresh accumulators under a new generation, on_event()
 * feeds them, and snapshot(), take() and clear() act only when handed the current generation. Once
 * take() or clear() has emptied accumulators_, late events are dropped until the next begin().
 */
#include "frames/frame_counters.hpp"

#include <algorithm>

namespace vorflux {

PresentKind classify_present_event(const Guid& provider, std::uint16_t id) {
  if ((id == kDxgiPresentId && provider == kDxgiProvider) ||
      (id == kD3d9PresentId && provider == kD3d9Provider))
    return PresentKind::present_call;
  if (provider == kDxgKrnlProvider &&
      std::find(kKernelPresentIds.begin(), kKernelPresentIds.end(), id) != kKernelPresentIds.end())
    return PresentKind::kernel;
  return PresentKind::other;
}

std::uint64_t FrameCounters::begin(std::uint32_t pid, double frequency) {
  std::lock_guard lock(mutex_);
  accumulators_.emplace();
  kernel_last_.reset();
  frequency_ = frequency;
  target_pid_ = pid;
  return ++generation_;
}

void FrameCounters::on_event(const TraceEvent& event) {
  const PresentKind kind = classify_present_event(event.provider, event.id);
  // Decided before locking, so events that are no presents cost no lock.
  if (kind == PresentKind::other) return;

  std::lock_guard lock(mutex_);
  if (!accumulators_ || event.pid != target_pid_) return;
  if (kind == PresentKind::present_call) {
    accumulate_present(accumulators_->present_calls, event.stamp, frequency_);
    return;
  }
  if (event.id == kKernelModelEventId && event.read_model) {
    // An event whose "Model" is 1 is left out entirely, also as the
    // reference of the 0.5 ms rule.
    if (event.read_model(event.record) == 1u) return;
  }
  // A thread's kernel presents closer than 0.5 ms together count once; each
  // event, counted or not, becomes that thread's new reference.
  bool count = true;
  // At 10,000,000 ticks per second the limit is 5,000 ticks. Stamps 0, 4,000 and 8,000 of one
  // thread count once, because the third is measured from the second. Only the latest thread is
  // remembered: an event of another thread replaces the pair and counts.
  if (kernel_last_ && kernel_last_->first == event.tid) {
    const std::int64_t previous = kernel_last_->second;
    kernel_last_->second = event.stamp;
    count = static_cast<double>(event.stamp - previous) * 1000.0 / frequency_ >= 0.5;
  } else {
    kernel_last_.emplace(event.tid, event.stamp);
  }
  if (count) accumulate_present(accumulators_->kernel, event.stamp, frequency_);
}

FpsSnapshot FrameCounters::snapshot(std::uint64_t gen, std::int64_t now) {
  FpsSnapshot out;
  FrameTotals totals;
  {
    // The first lock only copies the totals, so the walk over the histogram at the end runs
    // without holding up on_event().
    std::lock_guard lock(mutex_);
    if (gen != generation_ || !accumulators_) return out;
    const FrameAccumulator& acc = chosen_accumulator(*accumulators_);
    totals.histogram = acc.histogram;
    totals.frames = acc.frames;
    totals.total_ms = acc.total_ms;
  }
  {
    std::lock_guard lock(mutex_);
    // The capture may have ended or been replaced between the two locks, so the generation is
    // checked again; fps_now then stays 0.
    if (gen == generation_ && accumulators_) {
      FrameAccumulator& acc = chosen_accumulator(*accumulators_);
      // A game that stopped presenting must fall to 0, not keep its last rate.
      expire_recent(acc, now, frequency_);
      out.fps_now = recent_fps(acc.recent, frequency_);
    }
  }
  out.avg_fps = average_fps(totals.frames, totals.total_ms);
  out.low1_fps = percentile_low(totals.histogram, totals.frames, 1.0);
  out.frames = totals.frames;
  return out;
}

std::optional<FrameAccumulators> FrameCounters::detach(std::uint64_t gen) {
  std::optional<FrameAccumulators> taken;
  std::lock_guard lock(mutex_);
  // The swap leaves accumulators_ absent and hands the stamp queues to the caller, which frees
  // them after the lock is released.
  if (gen == generation_) taken.swap(accumulators_);
  return taken;
}

FrameTotals FrameCounters::take(std::uint64_t gen) {
  std::optional<FrameAccumulators> taken = detach(gen);
  FrameTotals out;
  if (taken) {
    const FrameAccumulator& acc = chosen_accumulator(*taken);
    out.histogram = acc.histogram;
    out.frames = acc.frames;
    out.total_ms = acc.total_ms;
  }
  return out;
}

void FrameCounters::clear(std::uint64_t gen) {
  // The queues are freed here, outside the lock.
  (void)detach(gen);
}

bool FrameCounters::is_current(std::uint64_t gen) const {
  std::lock_guard lock(mutex_);
  return gen == generation_;
}

}  // namespace vorflux

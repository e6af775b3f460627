/*
 * Turns present stamps into frame times and frame rates. accumulate_present() feeds a histogram,
 * running totals and a queue of recent stamps; the remaining functions trim that queue, pick one
 * of the two sources or compute a rate from the stored figures. Stamps and frequency must come
 * from the same counter.
 */
#include "frames/frame_stats.hpp"

#include <algorithm>
#include <cmath>

namespace vorflux {

std::int64_t recent_window_ticks(double frequency) {
  return static_cast<std::int64_t>(2.0 * frequency);
}

void accumulate_present(FrameAccumulator& acc, std::int64_t stamp, double frequency) {
  if (acc.last_stamp) {
    const double t = static_cast<double>(stamp - *acc.last_stamp) * 1000.0 / frequency;
    // The first present has no predecessor and adds no frame. A gap of a second or more is left
    // out too, but its stamp still becomes the next reference.
    if (t > 0.0 && t < 1000.0) {
      ++acc.frames;
      acc.total_ms += t;
      // A division by 0.1, not a product with 10: 0.3 ms must land in bucket 2.
      const auto bucket = std::min(static_cast<std::size_t>(t / 0.1), kFrameBuckets - 1);
      ++acc.histogram[bucket];
    }
  }
  acc.last_stamp = stamp;
  acc.recent.push_back(stamp);
  // The stamp just added is itself inside the window, so the trimming loop stops before the queue
  // is empty.
  const std::int64_t window = recent_window_ticks(frequency);
  while (stamp - acc.recent.front() > window) acc.recent.pop_front();
}

void expire_recent(FrameAccumulator& acc, std::int64_t now, double frequency) {
  const std::int64_t window = recent_window_ticks(frequency);
  while (!acc.recent.empty() && now - acc.recent.front() > window) acc.recent.pop_front();
}

FrameSource choose_source(std::uint64_t present_call_frames, std::uint64_t kernel_frames) {
  // With 100 present calls, 200 kernel frames still leave the present calls chosen; 201 switch to
  // the kernel.
  if (present_call_frames == 0 || present_call_frames * 2 < kernel_frames) return FrameSource::kernel;
  return FrameSource::present_calls;
}

const FrameAccumulator& chosen_accumulator(const FrameAccumulators& accs) {
  return choose_source(accs.present_calls.frames, accs.kernel.frames) == FrameSource::kernel
             ? accs.kernel
             : accs.present_calls;
}

FrameAccumulator& chosen_accumulator(FrameAccumulators& accs) {
  return choose_source(accs.present_calls.frames, accs.kernel.frames) == FrameSource::kernel
             ? accs.kernel
             : accs.present_calls;
}

double percentile_low(const FrameHistogram& histogram, std::uint64_t frames, double percent) {
  if (frames == 0) return 0.0;
  const double target = std::max(1.0, std::ceil(static_cast<double>(frames) * percent / 100.0));
  std::uint64_t sum = 0;
  // Walks from the slowest bucket down. For 1,000 frames at 1 percent the target is 10; if the
  // tenth slowest frame lies in bucket 333, its middle, 33.35 ms, gives about 30 FPS.
  for (std::size_t i = kFrameBuckets; i-- > 0;) {
    sum += histogram[i];
    if (static_cast<double>(sum) >= target) return 1000.0 / ((static_cast<double>(i) + 0.5) * 0.1);
  }
  return 0.0;
}

double average_fps(std::uint64_t frames, double total_ms) {
  return total_ms > 0.0 ? static_cast<double>(frames) * 1000.0 / total_ms : 0.0;
}

double recent_fps(const std::deque<std::int64_t>& recent, double frequency) {
  if (recent.size() < 2 || recent.back() <= recent.front()) return 0.0;
  // Gaps are counted, not stamps: 121 stamps spanning two seconds give 60 FPS.
  return static_cast<double>(recent.size() - 1) * frequency /
         static_cast<double>(recent.back() - recent.front());
}

}  // namespace vorflux

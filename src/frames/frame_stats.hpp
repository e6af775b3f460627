#pragma once
// Frame-time statistics of one present source: a histogram of 0.1 ms buckets
// and a two-second window of time stamps, so every figure is computed in
// constant memory however long a game runs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace vorflux {

inline constexpr std::size_t kFrameBuckets = 2500;
using FrameHistogram = std::array<std::uint32_t, kFrameBuckets>;

// Statistics of one source. Time stamps are performance-counter ticks.
struct FrameAccumulator {
  std::optional<std::int64_t> last_stamp;
  FrameHistogram histogram{};
  std::uint64_t frames = 0;
  double total_ms = 0.0;
  std::deque<std::int64_t> recent;  // the last two seconds, oldest first
};

// The two sources, counted separately.
struct FrameAccumulators {
  FrameAccumulator present_calls;
  FrameAccumulator kernel;
};

// What a finished capture leaves: the chosen source's histogram and totals.
struct FrameTotals {
  FrameHistogram histogram{};
  std::uint64_t frames = 0;
  double total_ms = 0.0;
};

// Live figures of a running capture.
struct FpsSnapshot {
  double fps_now = 0.0;
  double avg_fps = 0.0;
  double low1_fps = 0.0;
  std::uint64_t frames = 0;
};

// The window of `recent` in ticks: two seconds, truncated to whole ticks.
std::int64_t recent_window_ticks(double frequency);

// Counts one present: the frame time since the previous one (when above 0 and
// below 1,000 ms) and the stamp in the two-second window.
void accumulate_present(FrameAccumulator& acc, std::int64_t stamp, double frequency);

// Drops the stamps that lie more than two seconds before `now`.
void expire_recent(FrameAccumulator& acc, std::int64_t now, double frequency);

enum class FrameSource { present_calls, kernel };

// The kernel source wins only with more than twice the frames of the present
// calls, or when no present call was counted at all.
FrameSource choose_source(std::uint64_t present_call_frames, std::uint64_t kernel_frames);
const FrameAccumulator& chosen_accumulator(const FrameAccumulators& accs);
FrameAccumulator& chosen_accumulator(FrameAccumulators& accs);

// The FPS of the slowest `percent` of the frames (1 for the 1% low, 0.1 for
// the 0.1% low); 0 without frames.
double percentile_low(const FrameHistogram& histogram, std::uint64_t frames, double percent);

// frames x 1,000 / total_ms, 0 when no time was counted.
double average_fps(std::uint64_t frames, double total_ms);

// Presents per second over the stamps of the window; 0 with fewer than two
// stamps or no time between them.
double recent_fps(const std::deque<std::int64_t>& recent, double frequency);

}  // namespace vorflux

#pragma once
// The counters of the one frame capture and the decoding of present events
// into them. The Windows consumer copies each trace event's fields into a
// TraceEvent; everything after that is shared with the host tests.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "frames/frame_stats.hpp"
#include "platform/guid.hpp"

namespace vorflux {

// Microsoft-Windows-DXGI, Microsoft-Windows-D3D9, Microsoft-Windows-DxgKrnl.
inline constexpr Guid kDxgiProvider{
    0xca11c036, 0x0102, 0x4a2d, {0xa6, 0xad, 0xf0, 0x3c, 0xfe, 0xd5, 0xd3, 0xc9}};
inline constexpr Guid kD3d9Provider{
    0x783aca0a, 0x790e, 0x4d7f, {0x84, 0x51, 0xaa, 0x85, 0x05, 0x11, 0xc6, 0xb9}};
inline constexpr Guid kDxgKrnlProvider{
    0x802ec45a, 0x1e99, 0x4b83, {0x99, 0x20, 0x87, 0xc9, 0x82, 0x77, 0xba, 0x9d}};

inline constexpr std::uint16_t kDxgiPresentId = 42;
inline constexpr std::uint16_t kD3d9PresentId = 1;
inline constexpr std::array<std::uint16_t, 3> kKernelPresentIds{166, 168, 171};
inline constexpr std::uint16_t kKernelModelEventId = 171;  // carries "Model"

// One trace event as the counters see it. `read_model` reads the event's
// "Model" property from `record` (the system's event record); it is asked only
// for a kernel event 171 of the target process.
struct TraceEvent {
  Guid provider;
  std::uint16_t id = 0;
  std::uint32_t pid = 0;
  std::uint32_t tid = 0;
  std::int64_t stamp = 0;  // performance-counter ticks
  std::optional<std::uint32_t> (*read_model)(const void* record) = nullptr;
  const void* record = nullptr;
};

enum class PresentKind { other, present_call, kernel };
PresentKind classify_present_event(const Guid& provider, std::uint16_t id);

// The counters of the one capture, the target process id and the counter
// frequency, behind one lock. The frames thread takes it once per event, a
// snapshot briefly; no other lock is ever taken while it is held.
//
// Each begin() starts a new generation; a capture acts on the counters only
// while its generation is the current one, so giving up an old capture never
// touches a newer one.
class FrameCounters {
 public:
  // Fresh accumulators for `pid`; returns the new generation.
  std::uint64_t begin(std::uint32_t pid, double frequency);

  // The event callback's work for one event.
  void on_event(const TraceEvent& event);

  // Live figures of generation `gen`; stamps more than two seconds before
  // `now` (the current counter value) no longer count for fps_now.
  FpsSnapshot snapshot(std::uint64_t gen, std::int64_t now);

  // Takes the accumulators of generation `gen` (they become absent) and
  // returns the chosen source's totals; zero totals when they were absent.
  FrameTotals take(std::uint64_t gen);

  // Makes the accumulators of generation `gen` absent.
  void clear(std::uint64_t gen);

  bool is_current(std::uint64_t gen) const;

 private:
  // Takes the counters out when `gen` is still the current capture.
  std::optional<FrameAccumulators> detach(std::uint64_t gen);

  mutable std::mutex mutex_;
  std::optional<FrameAccumulators> accumulators_;
  std::optional<std::pair<std::uint32_t, std::int64_t>> kernel_last_;  // thread id, stamp
  double frequency_ = 0.0;
  std::uint32_t target_pid_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace vorflux

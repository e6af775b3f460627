#pragma once
// The handle of a running frame capture and the interface through which the
// watcher and the self-test start one. The Windows implementation counts
// presents from a real-time trace session (frames/win/present_trace.hpp); the
// host tests feed synthetic events (tests/frames/synthetic_capture.hpp).
#include <chrono>
#include <cstdint>
#include <memory>

#include "frames/frame_counters.hpp"
#include "frames/frame_stats.hpp"
#include "util/result.hpp"

namespace vorflux {

// How long finishing or dropping a capture waits for its consumer thread
// before letting it go and taking the figures as they are.
inline constexpr std::chrono::milliseconds kConsumerJoinLimit{3000};

// The system side of one running capture: its trace session and consumer.
class CaptureSession {
 public:
  virtual ~CaptureSession() = default;
  // The current counter value, in the ticks of the event stamps.
  virtual std::int64_t counter_now() const = 0;
  // Stops the trace session by its name (whichever capture started it).
  virtual void stop_trace() = 0;
  // Closes this capture's consumer handle, so its thread returns.
  virtual void close_consumer() = 0;
  // Waits up to `limit` for the consumer thread; a thread still running then
  // is let go. True when it ended.
  virtual bool join(std::chrono::milliseconds limit) = 0;
};

class FrameCapture {
 public:
  FrameCapture() = default;  // holds nothing
  FrameCapture(std::shared_ptr<FrameCounters> counters, std::uint64_t generation,
               std::unique_ptr<CaptureSession> session,
               std::chrono::milliseconds join_limit = kConsumerJoinLimit);
  FrameCapture(FrameCapture&& other) noexcept;
  FrameCapture& operator=(FrameCapture&& other) noexcept;  // drops the held capture first
  FrameCapture(const FrameCapture&) = delete;
  FrameCapture& operator=(const FrameCapture&) = delete;
  ~FrameCapture();  // drop_frame_capture

  // True until the capture is finished or dropped.
  bool running() const { return session_ != nullptr; }

 private:
  friend FpsSnapshot fps_snapshot(const FrameCapture& capture);
  friend FrameTotals finish_frame_capture(FrameCapture& capture);
  friend void drop_frame_capture(FrameCapture& capture);

  // Stops the session (unless a newer capture runs), closes the consumer and
  // joins it, all outside the counters' lock.
  void stop_and_join();

  std::shared_ptr<FrameCounters> counters_;
  std::uint64_t generation_ = 0;
  std::unique_ptr<CaptureSession> session_;
  std::chrono::milliseconds join_limit_ = kConsumerJoinLimit;
};

// Live figures; all 0 once the capture is finished or dropped.
FpsSnapshot fps_snapshot(const FrameCapture& capture);

// Stops the capture and returns the chosen source's totals (zero totals when
// nothing was counted or the capture had already ended).
FrameTotals finish_frame_capture(FrameCapture& capture);

// Gives the capture up without figures. Nothing when it already ended.
void drop_frame_capture(FrameCapture& capture);

// Starts captures. The watcher and the self-test are handed one.
class FrameCaptureBackend {
 public:
  virtual ~FrameCaptureBackend() = default;
  // Counts the presents of process `pid`: present calls (DXGI, Direct3D 9)
  // and/or the graphics kernel's presents.
  [[nodiscard]] virtual Result<FrameCapture> start_frame_capture(std::uint32_t pid,
                                                                 bool present_calls,
                                                                 bool kernel) = 0;
  // Stops a trace session of ours left over from an earlier run, if any.
  virtual void stop_trace_session() = 0;
};

}  // namespace vorflux

#pragma once
// A frame-capture backend for host tests: no trace session, the test delivers
// the events that the frames thread would. Usable wherever a
// FrameCaptureBackend is injected (watcher, self-test).
//
//   auto backend = std::make_shared<vorflux::testing::SyntheticCapture>();
//   auto capture = backend->start_frame_capture(pid, true, true);
//   backend->present(pid, stamp);           // DXGI present call
//   backend->kernel_present(pid, tid, stamp);
//   backend->now = stamp;                   // counter value seen by snapshots
//
// The backend must outlive the captures it started.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "frames/frame_capture.hpp"

namespace vorflux::testing {

class SyntheticCapture : public FrameCaptureBackend {
 public:
  explicit SyntheticCapture(double frequency = 10'000'000.0) : frequency_(frequency) {}

  // Set before a start to make it fail with this text.
  std::optional<std::string> start_error;
  // The counter value that snapshots compare the window against.
  std::int64_t now = 0;
  // A consumer that never returns when its handle is closed.
  bool consumer_stuck = false;
  // How long finishing or dropping waits for the consumer.
  std::chrono::milliseconds join_limit = kConsumerJoinLimit;

  int starts = 0;
  int session_stops = 0;    // stop_trace_session and the captures' stops
  int consumer_closes = 0;
  int joins_ended = 0;      // joins that saw the consumer end
  int joins_let_go = 0;     // joins that gave up waiting

  Result<FrameCapture> start_frame_capture(std::uint32_t pid, bool present_calls,
                                           bool kernel) override {
    stop_trace_session();
    if (start_error) return fail(*start_error);
    ++starts;
    present_calls_ = present_calls;
    kernel_ = kernel;
    session_running_ = true;
    const std::uint64_t gen = counters_->begin(pid, frequency_);
    return FrameCapture(counters_, gen, std::make_unique<Session>(*this), join_limit);
  }

  void stop_trace_session() override {
    ++session_stops;
    session_running_ = false;
  }

  // Delivers an event as the frames thread would, when the session runs and
  // its provider was enabled.
  void deliver(const TraceEvent& event) {
    if (!session_running_) return;
    const PresentKind kind = classify_present_event(event.provider, event.id);
    if ((kind == PresentKind::present_call && !present_calls_) ||
        (kind == PresentKind::kernel && !kernel_))
      return;
    counters_->on_event(event);
  }

  void present(std::uint32_t pid, std::int64_t stamp) {
    TraceEvent e;
    e.provider = kDxgiProvider;
    e.id = kDxgiPresentId;
    e.pid = pid;
    e.tid = 1;
    e.stamp = stamp;
    deliver(e);
  }

  void kernel_present(std::uint32_t pid, std::uint32_t tid, std::int64_t stamp,
                      std::uint16_t id = 166, std::optional<std::uint32_t> model = std::nullopt) {
    TraceEvent e;
    e.provider = kDxgKrnlProvider;
    e.id = id;
    e.pid = pid;
    e.tid = tid;
    e.stamp = stamp;
    e.read_model = [](const void* record) {
      return *static_cast<const std::optional<std::uint32_t>*>(record);
    };
    e.record = &model;
    deliver(e);
  }

  FrameCounters& counters() { return *counters_; }
  double frequency() const { return frequency_; }

 private:
  class Session : public CaptureSession {
   public:
    explicit Session(SyntheticCapture& owner) : owner_(owner) {}
    std::int64_t counter_now() const override { return owner_.now; }
    void stop_trace() override { owner_.stop_trace_session(); }
    void close_consumer() override {
      ++owner_.consumer_closes;
      std::lock_guard lock(mutex_);
      if (!owner_.consumer_stuck) ended_ = true;
      cv_.notify_all();
    }
    bool join(std::chrono::milliseconds limit) override {
      std::unique_lock lock(mutex_);
      const bool ended = cv_.wait_for(lock, limit, [&] { return ended_; });
      ++(ended ? owner_.joins_ended : owner_.joins_let_go);
      return ended;
    }

   private:
    SyntheticCapture& owner_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool ended_ = false;
  };

  double frequency_;
  std::shared_ptr<FrameCounters> counters_ = std::make_shared<FrameCounters>();
  bool present_calls_ = false;
  bool kernel_ = false;
  bool session_running_ = false;
};

}  // namespace vorflux::testing

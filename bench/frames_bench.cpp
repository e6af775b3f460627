// Cost of the frame capture's hot paths: one present event, one snapshot.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "frames/frame_capture.hpp"
#include "frames/frame_counters.hpp"
#include "frames/frame_stats.hpp"

namespace {

using namespace vorflux;

constexpr double kFreq = 10'000'000.0;
constexpr std::int64_t kFrameTicks = 69'444;  // 144 FPS

// A steady 144 FPS stream with a little jitter, so frame times spread over
// a few buckets and the window holds two seconds of stamps.
void BM_accumulate_present(benchmark::State& state) {
  FrameAccumulator acc;
  std::int64_t stamp = 1'000'000'000;
  std::uint32_t jitter = 1;
  for (auto _ : state) {
    jitter = jitter * 1'664'525u + 1'013'904'223u;
    stamp += kFrameTicks + static_cast<std::int64_t>(jitter >> 20) - 2048;
    accumulate_present(acc, stamp, kFreq);
  }
  benchmark::DoNotOptimize(acc.frames);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_accumulate_present);

// The whole callback body for one present: classification, lock, count.
void BM_on_present_event(benchmark::State& state) {
  FrameCounters counters;
  counters.begin(4242, kFreq);
  TraceEvent e;
  e.provider = kDxgiProvider;
  e.id = kDxgiPresentId;
  e.pid = 4242;
  e.stamp = 1'000'000'000;
  for (auto _ : state) {
    e.stamp += kFrameTicks;
    counters.on_event(e);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_on_present_event);

class IdleSession final : public CaptureSession {
 public:
  explicit IdleSession(const std::int64_t& now) : now_(now) {}
  std::int64_t counter_now() const override { return now_; }
  void stop_trace() override {}
  void close_consumer() override {}
  bool join(std::chrono::milliseconds) override { return true; }

 private:
  const std::int64_t& now_;
};

// A snapshot of a capture that has counted ten minutes at 144 FPS with
// frame times spread over many buckets.
void BM_fps_snapshot(benchmark::State& state) {
  auto counters = std::make_shared<FrameCounters>();
  const auto gen = counters->begin(4242, kFreq);
  TraceEvent e;
  e.provider = kDxgiProvider;
  e.id = kDxgiPresentId;
  e.pid = 4242;
  e.stamp = 1'000'000'000;
  std::uint32_t jitter = 1;
  for (int i = 0; i < 144 * 600; ++i) {
    jitter = jitter * 1'664'525u + 1'013'904'223u;
    e.stamp += kFrameTicks / 2 + static_cast<std::int64_t>(jitter >> 16);
    counters->on_event(e);
  }
  const std::int64_t now = e.stamp;
  FrameCapture capture(counters, gen, std::make_unique<IdleSession>(now));
  for (auto _ : state) benchmark::DoNotOptimize(fps_snapshot(capture));
}
BENCHMARK(BM_fps_snapshot);

}  // namespace

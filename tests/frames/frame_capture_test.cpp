// The capture handle: snapshot, finish and drop over a backend without a
// trace session, including a consumer that does not return.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "frames/synthetic_capture.hpp"

namespace vorflux {
namespace {

using testing::SyntheticCapture;
constexpr std::uint32_t kGame = 900;
// SyntheticCapture runs its counters at 10,000,000 ticks per second by default, and the expected
// rates below depend on that.
constexpr std::int64_t kTick10ms = 100'000;  // at 10 MHz

// A frame is the gap between two presents, so count presents yield count - 1 frames. The backend's
// clock moves to the last stamp because snapshots measure the recent window back from it; count
// must be at least 1, or the clock lands before start.
void present_run(SyntheticCapture& backend, int count, std::int64_t start = 0) {
  for (int i = 0; i < count; ++i) backend.present(kGame, start + i * kTick10ms);
  backend.now = start + (count - 1) * kTick10ms;
}

TEST(FrameCapture, SnapshotThenFinishThenZeros) {
  SyntheticCapture backend;
  auto capture = backend.start_frame_capture(kGame, true, true);
  ASSERT_TRUE(capture.has_value());
  EXPECT_TRUE(capture->running());
  EXPECT_EQ(fps_snapshot(*capture).frames, 0u);  // no present yet

  // 101 presents span 100 gaps of 10 ms, 1,000 ms in total. The run fits in the two-second window,
  // so the current rate equals the average.
  present_run(backend, 101);
  const FpsSnapshot live = fps_snapshot(*capture);
  EXPECT_EQ(live.frames, 100u);
  EXPECT_NEAR(live.fps_now, 100.0, 1e-9);
  EXPECT_NEAR(live.avg_fps, 100.0, 1e-9);
  // The low comes from the histogram, not the exact times: 10 ms falls in bucket 100, whose middle
  // is 10.05 ms, giving about 99.5 fps.
  EXPECT_NEAR(live.low1_fps, 1000.0 / 10.05, 1e-9);

  const FrameTotals totals = finish_frame_capture(*capture);
  EXPECT_FALSE(capture->running());
  EXPECT_EQ(totals.frames, 100u);
  EXPECT_NEAR(totals.total_ms, 1000.0, 1e-9);
  EXPECT_EQ(totals.histogram[100], 100u);
  EXPECT_EQ(backend.consumer_closes, 1);
  EXPECT_EQ(backend.joins_ended, 1);

  const FpsSnapshot after = fps_snapshot(*capture);
  EXPECT_EQ(after.frames, 0u);
  EXPECT_EQ(after.fps_now, 0.0);
  EXPECT_EQ(after.avg_fps, 0.0);
  EXPECT_EQ(after.low1_fps, 0.0);
  EXPECT_EQ(finish_frame_capture(*capture).frames, 0u);  // a second finish: zero totals
}

TEST(FrameCapture, FinishWithoutPresentsGivesZeroTotals) {
  SyntheticCapture backend;
  auto capture = backend.start_frame_capture(kGame, true, false);
  ASSERT_TRUE(capture.has_value());
  // DXGI events are enabled, so the session delivers these; the process id keeps them out of the
  // counters.
  backend.present(kGame + 1, 0);  // someone else's presents
  backend.present(kGame + 1, kTick10ms);
  const FrameTotals totals = finish_frame_capture(*capture);
  EXPECT_EQ(totals.frames, 0u);
  EXPECT_EQ(totals.total_ms, 0.0);
  for (auto count : totals.histogram) ASSERT_EQ(count, 0u);
}

TEST(FrameCapture, StartErrorIsPassedOn) {
  SyntheticCapture backend;
  backend.start_error = "frame counter unavailable (5)";
  auto capture = backend.start_frame_capture(kGame, true, true);
  ASSERT_FALSE(capture.has_value());
  EXPECT_EQ(capture.error(), "frame counter unavailable (5)");
}

TEST(FrameCapture, DroppingEndsTheCaptureAndClearsItsCounters) {
  SyntheticCapture backend;
  {
    auto capture = backend.start_frame_capture(kGame, true, true);
    ASSERT_TRUE(capture.has_value());
    present_run(backend, 10);
    // Starting a capture also stops the trace session and raises this count, so the drop is
    // measured from the value after the start.
    const int stops = backend.session_stops;
    drop_frame_capture(*capture);
    EXPECT_FALSE(capture->running());
    EXPECT_EQ(backend.session_stops, stops + 1);
    EXPECT_EQ(fps_snapshot(*capture).frames, 0u);
    drop_frame_capture(*capture);  // again: nothing
    EXPECT_EQ(backend.session_stops, stops + 1);
  }
  {
    auto capture = backend.start_frame_capture(kGame, true, true);
    ASSERT_TRUE(capture.has_value());
    present_run(backend, 10);
  }  // going out of scope drops it
  // One close comes from the explicit drop and one from the destructor; the repeated drop adds
  // none.
  EXPECT_EQ(backend.consumer_closes, 2);
  // Presents after the capture ended reach nothing.
  backend.present(kGame, 50 * kTick10ms);
  EXPECT_EQ(backend.counters().snapshot(2, backend.now).frames, 0u);
}

TEST(FrameCapture, GivingUpAnOlderCaptureLeavesTheNewerRunning) {
  SyntheticCapture backend;
  auto older = backend.start_frame_capture(kGame, true, true);
  ASSERT_TRUE(older.has_value());
  auto newer = backend.start_frame_capture(kGame, true, true);
  ASSERT_TRUE(newer.has_value());
  // Replacing the held capture with the new one drops the old one last.
  FrameCapture held = std::move(*older);
  const int stops = backend.session_stops;
  // The older capture no longer holds the current generation, so dropping it must not stop the
  // session, which now belongs to the newer one.
  held = std::move(*newer);
  EXPECT_EQ(backend.session_stops, stops);  // the newer session still runs
  EXPECT_TRUE(held.running());
  present_run(backend, 11);
  EXPECT_EQ(fps_snapshot(held).frames, 10u);
  EXPECT_EQ(finish_frame_capture(held).frames, 10u);
}

TEST(FrameCapture, StuckConsumerIsLetGoAfterTheJoinLimit) {
  SyntheticCapture backend;
  backend.consumer_stuck = true;
  // Set before the start, because the limit is handed to the capture when it is created.
  backend.join_limit = std::chrono::milliseconds(200);
  auto capture = backend.start_frame_capture(kGame, true, true);
  ASSERT_TRUE(capture.has_value());
  present_run(backend, 31);

  const auto begin = std::chrono::steady_clock::now();
  const FrameTotals totals = finish_frame_capture(*capture);
  const auto waited = std::chrono::steady_clock::now() - begin;
  // The consumer never reports its end, so finishing waits out the 200 ms limit. The lower bound
  // leaves slack for timer precision.
  EXPECT_GE(waited, std::chrono::milliseconds(150));
  EXPECT_LT(waited, std::chrono::milliseconds(2000));
  EXPECT_EQ(backend.consumer_closes, 1);
  EXPECT_EQ(backend.joins_let_go, 1);
  EXPECT_EQ(totals.frames, 30u);  // the figures as they were
  EXPECT_FALSE(capture->running());
}

}  // namespace
}  // namespace vorflux

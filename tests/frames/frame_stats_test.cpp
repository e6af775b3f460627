// Frame statistics of one source, checked against figures computed apart
// from this code with exact rational arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "frames/frame_stats.hpp"

namespace vorflux {
namespace {

// The gaps in ticks between consecutive presents: `count` times `ticks`.
struct GapRun {
  int count;
  std::int64_t ticks;
};

struct ReferenceCase {
  const char* name;
  double frequency;
  std::vector<GapRun> gaps;
  std::uint64_t frames;
  double total_ms;
  double avg_fps;
  double low1_fps;
  double low01_fps;
  double fps_now;  // at the last present
};

// Expected values from exact fractions: frame time = ticks x 1000 / frequency,
// bucket = floor(10 t), low = 1000 / ((bucket + 0.5) / 10).
const std::vector<ReferenceCase> kReference = {
    {"601 presents 166,667 ticks apart at 10 MHz", 10'000'000.0, {{600, 166'667}},
     600, 10000.02, 59.99988000024, 60.06006006006006, 60.06006006006006, 59.99988000024},
    {"990 x 10 ms then 10 x 50 ms", 10'000'000.0, {{990, 100'000}, {10, 500'000}},
     1000, 10400.0, 96.15384615384616, 19.98001998001998, 19.98001998001998, 80.0},
    {"149 x 10 ms then one 40 ms: 1% target 2, 0.1% target 1", 10'000'000.0,
     {{149, 100'000}, {1, 400'000}},
     150, 1530.0, 98.03921568627452, 99.50248756218906, 24.968789013732835, 98.03921568627452},
    {"ACPI timer frequency 3,579,545 Hz", 3'579'545.0, {{300, 59'659}},
     300, 4999.993015872129, 60.00008380965152, 60.06006006006006, 60.06006006006006,
     60.00008380965152},
    {"2.4 GHz counter, 240 x 2.5 ms then one 10 ms", 2'400'000'000.0,
     {{240, 6'000'000}, {1, 24'000'000}},
     241, 610.0, 395.08196721311475, 392.15686274509807, 99.50248756218906, 395.08196721311475},
};

void expect_close(double actual, double expected, const char* what) {
  EXPECT_NEAR(actual, expected, std::abs(expected) * 1e-12 + 1e-12) << what;
}

TEST(FrameStats, MatchesReferenceTable) {
  for (const ReferenceCase& c : kReference) {
    SCOPED_TRACE(c.name);
    FrameAccumulator acc;
    std::int64_t stamp = 5'000'000'000;  // counters do not start at 0
    accumulate_present(acc, stamp, c.frequency);
    for (const GapRun& run : c.gaps)
      for (int i = 0; i < run.count; ++i) accumulate_present(acc, stamp += run.ticks, c.frequency);
    EXPECT_EQ(acc.frames, c.frames);
    expect_close(acc.total_ms, c.total_ms, "total_ms");
    expect_close(average_fps(acc.frames, acc.total_ms), c.avg_fps, "avg_fps");
    expect_close(percentile_low(acc.histogram, acc.frames, 1.0), c.low1_fps, "1% low");
    expect_close(percentile_low(acc.histogram, acc.frames, 0.1), c.low01_fps, "0.1% low");
    expect_close(recent_fps(acc.recent, c.frequency), c.fps_now, "fps_now");
  }
}

TEST(FrameStats, FirstPresentCountsNoFrameTime) {
  FrameAccumulator acc;
  accumulate_present(acc, 1000, 10'000'000.0);
  EXPECT_EQ(acc.frames, 0u);
  EXPECT_EQ(acc.recent.size(), 1u);
  accumulate_present(acc, 101'000, 10'000'000.0);
  EXPECT_EQ(acc.frames, 1u);
  EXPECT_DOUBLE_EQ(acc.total_ms, 10.0);
}

TEST(FrameStats, BucketEdges) {
  struct Case {
    std::int64_t ticks;  // at 10 MHz: 10,000 ticks per ms
    std::optional<std::size_t> bucket;
  };
  const Case cases[] = {
      {500, 0},             // 0.05 ms
      {1'000, 1},           // 0.1 ms
      {3'000, 2},           // 0.3 ms: 0.3 / 0.1 is just below 3
      {166'667, 166},       // 16.6667 ms
      {2'498'999, 2498},    // 249.8999 ms
      {2'499'000, 2499},    // 249.9 ms
      {2'500'000, 2499},    // 250 ms
      {9'999'999, 2499},    // just below 1,000 ms
      {10'000'000, std::nullopt},  // 1,000 ms
      {12'000'000, std::nullopt},
      {0, std::nullopt},    // the same stamp twice
      {-5'000, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    FrameAccumulator acc;
    accumulate_present(acc, 50'000'000, 10'000'000.0);
    accumulate_present(acc, 50'000'000 + c.ticks, 10'000'000.0);
    if (c.bucket) {
      EXPECT_EQ(acc.frames, 1u);
      EXPECT_EQ(acc.histogram[*c.bucket], 1u);
    } else {
      EXPECT_EQ(acc.frames, 0u);
      EXPECT_EQ(acc.total_ms, 0.0);
    }
    EXPECT_EQ(acc.last_stamp, 50'000'000 + c.ticks);
  }
}

TEST(FrameStats, FrameAfterAnUncountedGapIsMeasuredFromIt) {
  FrameAccumulator acc;
  accumulate_present(acc, 0, 10'000'000.0);
  accumulate_present(acc, 10'000'000, 10'000'000.0);  // 1,000 ms: not counted
  accumulate_present(acc, 10'160'000, 10'000'000.0);  // 16 ms after it
  EXPECT_EQ(acc.frames, 1u);
  EXPECT_DOUBLE_EQ(acc.total_ms, 16.0);
  EXPECT_EQ(acc.histogram[160], 1u);
}

TEST(FrameStats, RecentWindowKeepsExactlyTwoSeconds) {
  const double freq = 1000.0;  // window 2,000 ticks
  FrameAccumulator acc;
  accumulate_present(acc, 0, freq);
  accumulate_present(acc, 1, freq);
  accumulate_present(acc, 2000, freq);  // the stamp 0 is exactly 2 s old: stays
  EXPECT_EQ(acc.recent.front(), 0);
  accumulate_present(acc, 2001, freq);  // now 0 is older: dropped, 1 stays
  EXPECT_EQ(acc.recent.front(), 1);
  EXPECT_EQ(acc.recent.size(), 3u);

  expire_recent(acc, 4000, freq);  // 1 lies more than 2 s before now, 2000 exactly 2 s
  EXPECT_EQ(acc.recent.size(), 2u);
  expire_recent(acc, 10'000, freq);
  EXPECT_TRUE(acc.recent.empty());
  EXPECT_EQ(recent_fps(acc.recent, freq), 0.0);
}

TEST(FrameStats, PercentileWalkWithoutEnoughFramesIsZero) {
  FrameHistogram histogram{};
  EXPECT_EQ(percentile_low(histogram, 0, 1.0), 0.0);
  // A frame count the histogram does not hold: the walk ends without the target.
  histogram[100] = 1;
  EXPECT_EQ(percentile_low(histogram, 500, 1.0), 0.0);
  EXPECT_DOUBLE_EQ(percentile_low(histogram, 1, 1.0), 1000.0 / 10.05);
  EXPECT_EQ(average_fps(5, 0.0), 0.0);
}

TEST(FrameStats, SourceChoice) {
  struct Case {
    std::uint64_t present_calls, kernel;
    FrameSource expected;
  };
  const Case cases[] = {
      {100, 200, FrameSource::present_calls},  // exactly twice: present calls
      {100, 201, FrameSource::kernel},
      {100, 250, FrameSource::kernel},
      {100, 0, FrameSource::present_calls},
      {0, 0, FrameSource::kernel},
      {0, 7, FrameSource::kernel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.present_calls << "/" << c.kernel);
    EXPECT_EQ(choose_source(c.present_calls, c.kernel), c.expected);
  }
}

}  // namespace
}  // namespace vorflux

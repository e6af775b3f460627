// Decoding of present events into the capture's counters: which events
// count, the kernel source's 0.5 ms rule, "Model" 1, the live figures.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "frames/frame_counters.hpp"

namespace vorflux {
namespace {

constexpr double kFreq = 10'000'000.0;  // 10,000 ticks per ms
constexpr std::uint32_t kGame = 4242;

// Counts the reads of "Model" and answers with the value the event carries.
struct ModelSource {
  // Empty stands for a Model that cannot be read.
  std::optional<std::uint32_t> value;
  // Points to a count outside the source, so one test can add up reads over several events even
  // though the record is passed as const.
  int* reads;
};

// The record arrives untyped, so it must be the ModelSource that event() stored. The read is
// counted before the value is returned, so an unreadable Model counts as a read too.
std::optional<std::uint32_t> read_test_model(const void* record) {
  const auto* source = static_cast<const ModelSource*>(record);
  ++*source->reads;
  return source->value;
}

// The model is borrowed, not copied: it must live until on_event returns. Without one, the event
// keeps TraceEvent's default reader and record.
TraceEvent event(const Guid& provider, std::uint16_t id, std::uint32_t pid,
                 std::uint32_t tid, std::int64_t stamp, const ModelSource* model = nullptr) {
  TraceEvent e;
  e.provider = provider;
  e.id = id;
  e.pid = pid;
  e.tid = tid;
  e.stamp = stamp;
  if (model) {
    e.read_model = read_test_model;
    e.record = model;
  }
  return e;
}

// Turns milliseconds into ticks at kFreq, so 0.3 becomes 3,000. The cast cuts off any fraction of
// a tick instead of rounding.
std::int64_t ms(double value) { return static_cast<std::int64_t>(value * 10'000.0); }

TEST(FrameCounters, ClassifiesProvidersAndIds) {
  // An unknown provider is paired with id 42 below to show that the id alone does not make an
  // event a present.
  const Guid other{0xca11c036, 0x0102, 0x4a2d, {0xa6, 0xad, 0xf0, 0x3c, 0xfe, 0xd5, 0xd3, 0xca}};
  struct Case {
    const Guid& provider;
    std::uint16_t id;
    PresentKind expected;
  };
  const Case cases[] = {
      {kDxgiProvider, 42, PresentKind::present_call}, {kDxgiProvider, 1, PresentKind::other},
      {kD3d9Provider, 1, PresentKind::present_call},  {kD3d9Provider, 42, PresentKind::other},
      {kDxgKrnlProvider, 166, PresentKind::kernel},   {kDxgKrnlProvider, 168, PresentKind::kernel},
      {kDxgKrnlProvider, 171, PresentKind::kernel},   {kDxgKrnlProvider, 167, PresentKind::other},
      {kDxgKrnlProvider, 42, PresentKind::other},     {other, 42, PresentKind::other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(classify_present_event(c.provider, c.id), c.expected);
  }
}

TEST(FrameCounters, CountsOnlyTheTargetWhileACaptureRuns) {
  FrameCounters counters;
  counters.on_event(event(kDxgiProvider, 42, kGame, 1, 0));  // before any capture
  const auto gen = counters.begin(kGame, kFreq);
  // This present only sets the reference; the D3D9 one at 110 ms closes a single 10 ms frame, so
  // both APIs feed the same source. Counting the other process at 105 ms would give two frames,
  // and counting id 43 would add 1 ms.
  counters.on_event(event(kDxgiProvider, 42, kGame, 1, ms(100)));
  counters.on_event(event(kDxgiProvider, 42, kGame + 1, 1, ms(105)));  // another process
  counters.on_event(event(kD3d9Provider, 1, kGame, 1, ms(110)));
  counters.on_event(event(kDxgiProvider, 43, kGame, 1, ms(111)));  // not a present
  const FrameTotals totals = counters.take(gen);
  EXPECT_EQ(totals.frames, 1u);
  EXPECT_DOUBLE_EQ(totals.total_ms, 10.0);

  counters.on_event(event(kDxgiProvider, 42, kGame, 1, ms(120)));  // after the capture
  EXPECT_EQ(counters.take(gen).frames, 0u);
}

// Kernel events only (no present calls), so the kernel source is chosen.
struct KernelCase {
  const char* name;
  struct Ev {
    std::uint32_t tid;
    double at_ms;
    std::uint16_t id = 166;
    std::optional<std::uint32_t> model = std::nullopt;
  };
  std::vector<Ev> events;
  std::uint64_t frames;
  double total_ms;
};

TEST(FrameCounters, KernelHalfMillisecondRuleAndModel) {
  // The half millisecond is measured from the last event seen on the same thread, counted or not.
  // With 0, 0.3, 0.7 and 1.5 ms, the second and third are dropped for being 0.3 and 0.4 ms after
  // their predecessors; the last is 0.8 ms later and counts, and its frame runs from 0, so it
  // lasts 1.5 ms. An event with Model 1 leaves no trace: 0.6 ms is compared with 0, not with 0.3.
  const KernelCase cases[] = {
      {"same thread 0.3 ms apart counts once", {{1, 0}, {1, 0.3}, {1, 16.0}}, 1, 16.0},
      {"different threads 0.3 ms apart count twice", {{1, 0}, {2, 0.3}}, 1, 0.3},
      {"a dropped event still becomes the reference",
       {{1, 0}, {1, 0.3}, {1, 0.7}, {1, 1.5}}, 1, 1.5},
      {"exactly 0.5 ms counts", {{1, 0}, {1, 0.5}}, 1, 0.5},
      {"threads taking turns all count", {{1, 0}, {2, 0.3}, {1, 0.6}}, 2, 0.6},
      {"the reference follows the last thread seen",
       {{1, 0}, {2, 0.3}, {2, 0.4}, {1, 0.6}}, 2, 0.6},
      {"Model 1 is neither counted nor the reference",
       {{1, 0}, {1, 0.3, 171, 1u}, {1, 0.6}}, 1, 0.6},
      {"Model 0 counts", {{1, 0}, {1, 10.0, 171, 0u}}, 1, 10.0},
      {"an unreadable Model counts", {{1, 0}, {1, 10.0, 171, std::nullopt}}, 1, 10.0},
      {"Model is only asked of event 171", {{1, 0}, {1, 10.0, 168, 1u}, {1, 20.0, 166, 1u}}, 2, 20.0},
  };
  for (const KernelCase& c : cases) {
    SCOPED_TRACE(c.name);
    FrameCounters counters;
    const auto gen = counters.begin(kGame, kFreq);
    int reads = 0;
    int expected_reads = 0;
    for (const auto& ev : c.events) {
      const ModelSource model{ev.model, &reads};
      // Each event carries a reader, so a needless read for id 166 or 168 would show in the count.
      // The base of 1,000,000 ticks has no effect on the result, as only differences matter.
      counters.on_event(event(kDxgKrnlProvider, ev.id, kGame, ev.tid, 1'000'000 + ms(ev.at_ms), &model));
      if (ev.id == 171) ++expected_reads;
    }
    EXPECT_EQ(reads, expected_reads);
    const FrameTotals totals = counters.take(gen);
    EXPECT_EQ(totals.frames, c.frames);
    EXPECT_NEAR(totals.total_ms, c.total_ms, 1e-9);
  }
}

TEST(FrameCounters, ModelIsNotReadForOtherProcesses) {
  FrameCounters counters;
  counters.begin(kGame, kFreq);
  int reads = 0;
  const ModelSource model{1u, &reads};
  // Right id, wrong process. The next event has the right process but is a present call, so
  // neither may cause a read.
  counters.on_event(event(kDxgKrnlProvider, 171, kGame + 1, 1, 0, &model));
  counters.on_event(event(kDxgiProvider, 42, kGame, 1, 0, &model));
  EXPECT_EQ(reads, 0);
}

TEST(FrameCounters, SourceFollowsTheFrameCounts) {
  // 100 present-call frames; 200 kernel frames keep the present calls, 250 switch.
  for (const auto& [kernel_frames, expect_kernel] : {std::pair{200, false}, std::pair{250, true}}) {
    SCOPED_TRACE(kernel_frames);
    FrameCounters counters;
    const auto gen = counters.begin(kGame, kFreq);
    for (int i = 0; i <= 100; ++i) counters.on_event(event(kDxgiProvider, 42, kGame, 1, i * ms(10)));
    // The stamps begin at 0 again, which is fine because each source keeps its own last stamp. At
    // 3 ms apart, none falls under the half-millisecond rule.
    for (int i = 0; i <= kernel_frames; ++i)
      counters.on_event(event(kDxgKrnlProvider, 166, kGame, 7, i * ms(3)));
    const FrameTotals totals = counters.take(gen);
    EXPECT_EQ(totals.frames, expect_kernel ? 250u : 100u);
    EXPECT_NEAR(totals.total_ms, expect_kernel ? 750.0 : 1000.0, 1e-6);
    // The histogram must come from the same source as the totals: 3 ms lands in bucket 30, 10 ms
    // in bucket 100.
    EXPECT_EQ(totals.histogram[expect_kernel ? 30 : 100], totals.frames);
  }
}

TEST(FrameCounters, SnapshotFigures) {
  FrameCounters counters;
  const auto gen = counters.begin(kGame, kFreq);
  // Presents 16.6667 ms apart for 10 seconds.
  std::int64_t stamp = 0;
  for (int i = 0; i <= 600; ++i, stamp += 166'667)
    counters.on_event(event(kDxgiProvider, 42, kGame, 1, stamp));
  // The loop advances the stamp once more after the last present, so one gap is taken back.
  const std::int64_t last = stamp - 166'667;
  const FpsSnapshot snap = counters.snapshot(gen, last);
  EXPECT_EQ(snap.frames, 600u);
  EXPECT_NEAR(snap.fps_now, 59.99988000024, 1e-9);
  EXPECT_NEAR(snap.avg_fps, 59.99988000024, 1e-9);
  // The gaps fall in bucket 166, whose middle is 16.65 ms. That is slightly shorter than the real
  // 16.6667 ms, so the low comes out just above the average.
  EXPECT_NEAR(snap.low1_fps, 1000.0 / 16.65, 1e-9);
}

TEST(FrameCounters, SnapshotDropsStampsOlderThanTheWindowAtSnapshotTime) {
  FrameCounters counters;
  const auto gen = counters.begin(kGame, kFreq);
  // 10 ms apart for 3 seconds, then the game stops presenting.
  for (int i = 0; i <= 300; ++i) counters.on_event(event(kDxgiProvider, 42, kGame, 1, i * ms(10)));
  const std::int64_t last = 300 * ms(10);
  EXPECT_NEAR(counters.snapshot(gen, last).fps_now, 100.0, 1e-9);
  // One second later only the last second's stamps are in the window.
  const FpsSnapshot later = counters.snapshot(gen, last + ms(1000));
  EXPECT_NEAR(later.fps_now, 100.0, 1e-9);
  // More than two seconds later nothing is: 0, while the totals stay.
  const FpsSnapshot idle = counters.snapshot(gen, last + ms(2000) + 1);
  EXPECT_EQ(idle.fps_now, 0.0);
  EXPECT_EQ(idle.frames, 300u);
  EXPECT_NEAR(idle.avg_fps, 100.0, 1e-9);
  // Presenting again starts the window afresh.
  counters.on_event(event(kDxgiProvider, 42, kGame, 1, last + ms(5000)));
  // Only the two new stamps are in the window: one gap of 20 ms gives 50 fps.
  counters.on_event(event(kDxgiProvider, 42, kGame, 1, last + ms(5020)));
  EXPECT_NEAR(counters.snapshot(gen, last + ms(5020)).fps_now, 50.0, 1e-9);
}

TEST(FrameCounters, NewerGenerationIsNotTouchedByAnOlderOne) {
  FrameCounters counters;
  const auto old_gen = counters.begin(kGame, kFreq);
  // A second begin makes the first generation stale, and the events below count for this one
  // alone.
  const auto gen = counters.begin(kGame, kFreq);
  counters.on_event(event(kDxgiProvider, 42, kGame, 1, 0));
  counters.on_event(event(kDxgiProvider, 42, kGame, 1, ms(10)));
  EXPECT_FALSE(counters.is_current(old_gen));
  EXPECT_EQ(counters.snapshot(old_gen, ms(10)).frames, 0u);
  EXPECT_EQ(counters.take(old_gen).frames, 0u);
  // Clearing with a stale generation must do nothing; the one frame checked next shows that
  // neither this nor the stale take touched the live counters.
  counters.clear(old_gen);
  EXPECT_EQ(counters.snapshot(gen, ms(10)).frames, 1u);
  EXPECT_EQ(counters.take(gen).frames, 1u);
  // Taking the totals also empties the live figures, even for the generation that was current.
  const FpsSnapshot after = counters.snapshot(gen, ms(10));
  EXPECT_EQ(after.frames, 0u);
  EXPECT_EQ(after.fps_now, 0.0);
}

}  // namespace
}  // namespace vorflux

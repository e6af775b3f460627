// The real trace session. Under Wine the session starts and stops but no
// event ever arrives, so these check clean starts and stops with zero
// figures; the decoding of event records is checked with records built here.
#include <gtest/gtest.h>

#include <windows.h>
#include <evntcons.h>

#include <chrono>
#include <regex>

#include "frames/win/present_events.hpp"
#include "frames/win/present_trace.hpp"
#include "platform/win/guid_win.hpp"

namespace vorflux {
namespace {

bool under_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void expect_start_error(const std::string& error) {
  EXPECT_TRUE(std::regex_match(error, std::regex(R"(frame counter unavailable \(\d+\))"))) << error;
}

void expect_zero(const FpsSnapshot& s) {
  EXPECT_EQ(s.frames, 0u);
  EXPECT_EQ(s.fps_now, 0.0);
  EXPECT_EQ(s.avg_fps, 0.0);
  EXPECT_EQ(s.low1_fps, 0.0);
}

TEST(PresentTrace, StartsAndFinishesCleanlyInEachMode) {
  const std::pair<bool, bool> modes[] = {{true, false}, {false, true}, {true, true}};
  for (const auto& [present_calls, kernel] : modes) {
    SCOPED_TRACE(::testing::Message() << present_calls << "/" << kernel);
    auto capture = start_frame_capture(GetCurrentProcessId(), present_calls, kernel);
    if (!capture) {
      expect_start_error(capture.error());
      continue;
    }
    EXPECT_TRUE(capture->running());
    expect_zero(fps_snapshot(*capture));
    const auto begin = std::chrono::steady_clock::now();
    const FrameTotals totals = finish_frame_capture(*capture);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, kConsumerJoinLimit);
    EXPECT_FALSE(capture->running());
    if (under_wine()) {
      EXPECT_EQ(totals.frames, 0u);
      EXPECT_EQ(totals.total_ms, 0.0);
    }
    expect_zero(fps_snapshot(*capture));
  }
}

TEST(PresentTrace, DropAndRestartAndLeftoverStop) {
  stop_trace_session();  // nothing to stop: no error either way
  {
    auto capture = start_frame_capture(GetCurrentProcessId(), true, true);
    if (!capture) GTEST_SKIP() << capture.error();
    auto again = start_frame_capture(GetCurrentProcessId(), true, true);  // ends the first session
    ASSERT_TRUE(again.has_value()) << again.error();
    drop_frame_capture(*capture);  // the older one: leaves the newer alone
    EXPECT_TRUE(again->running());
    const auto begin = std::chrono::steady_clock::now();
    drop_frame_capture(*again);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, kConsumerJoinLimit);
    EXPECT_FALSE(again->running());
  }
  // A session left behind by a capture that is never finished is stopped by
  // the next start, and by stop_trace_session.
  auto leftover = start_frame_capture(GetCurrentProcessId(), false, true);
  ASSERT_TRUE(leftover.has_value()) << leftover.error();
  stop_trace_session();
  auto next = start_frame_capture(GetCurrentProcessId(), true, false);
  ASSERT_TRUE(next.has_value()) << next.error();
  EXPECT_EQ(finish_frame_capture(*next).frames, 0u);
  drop_frame_capture(*leftover);
  stop_trace_session();
}

TEST(PresentTrace, BackendStartsTheSameCapture) {
  auto backend = trace_frame_capture();
  auto capture = backend->start_frame_capture(GetCurrentProcessId(), true, true);
  if (!capture) {
    expect_start_error(capture.error());
    return;
  }
  EXPECT_TRUE(capture->running());
  EXPECT_EQ(finish_frame_capture(*capture).frames, 0u);
  backend->stop_trace_session();
}

// An event record as the consumer receives it.
EVENT_RECORD record(const Guid& provider, USHORT id, ULONG pid, ULONG tid, LONGLONG stamp) {
  EVENT_RECORD r{};
  r.EventHeader.Size = sizeof(EVENT_HEADER);
  r.EventHeader.ProviderId = win::to_win_guid(provider);
  r.EventHeader.EventDescriptor.Id = id;
  r.EventHeader.ProcessId = pid;
  r.EventHeader.ThreadId = tid;
  r.EventHeader.TimeStamp.QuadPart = stamp;
  return r;
}

TEST(PresentTrace, EventRecordsReachTheCounters) {
  const ULONG game = 777;
  const TraceEvent e = trace_event_from_record(record(kD3d9Provider, 1, game, 12, 123'456'789));
  EXPECT_EQ(e.provider, kD3d9Provider);
  EXPECT_EQ(e.id, 1u);
  EXPECT_EQ(e.pid, game);
  EXPECT_EQ(e.tid, 12u);
  EXPECT_EQ(e.stamp, 123'456'789);

  FrameCounters counters;
  const auto gen = counters.begin(game, 10'000'000.0);
  // DXGI presents 10 ms apart, one from another process, one kernel pair on
  // one thread 0.3 ms apart.
  const EVENT_RECORD events[] = {
      record(kDxgiProvider, 42, game, 1, 0),
      record(kDxgiProvider, 42, game + 1, 1, 50'000),
      record(kDxgiProvider, 42, game, 1, 100'000),
      record(kDxgKrnlProvider, 166, game, 5, 0),
      record(kDxgKrnlProvider, 168, game, 5, 3'000),
  };
  for (const EVENT_RECORD& r : events) counters.on_event(trace_event_from_record(r));
  const FrameTotals totals = counters.take(gen);
  EXPECT_EQ(totals.frames, 1u);
  EXPECT_DOUBLE_EQ(totals.total_ms, 10.0);
}

TEST(PresentTrace, ConsumerReadsRawCounterTicks) {
  // Without raw time stamps Windows would hand over system time in 100 ns
  // units, wrong on every machine whose counter does not run at 10 MHz.
  wchar_t name[] = L"Vorflux Present";
  const EVENT_TRACE_LOGFILEW logfile = present_consumer_logfile(name);
  EXPECT_EQ(logfile.ProcessTraceMode, 0x10000100u | 0x1000u);
  EXPECT_EQ(logfile.EventRecordCallback, &on_present_event);
  EXPECT_EQ(logfile.LoggerName, name);
  EXPECT_EQ(logfile.LogFileName, nullptr);
}

TEST(PresentTrace, TdhFunctionsAreLookedUpAtRunTime) {
  auto get_property = tdh_function("TdhGetProperty");
  EXPECT_TRUE(get_property) << get_property.error();
  auto missing = tdh_function("TdhNoSuchFunction");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "tdh.dll has no TdhNoSuchFunction");
}

TEST(PresentTrace, KernelEventWhoseModelCannotBeReadCounts) {
  // Wine's TDH has no TdhGetProperty: calling it ends the process.
  if (under_wine()) GTEST_SKIP() << "TdhGetProperty is not implemented by Wine";
  const EVENT_RECORD first = record(kDxgKrnlProvider, 166, 1, 1, 0);
  const EVENT_RECORD second = record(kDxgKrnlProvider, 171, 1, 1, 100'000);
  EXPECT_FALSE(read_model_property(&second).has_value());  // a record without a schema
  FrameCounters counters;
  const auto gen = counters.begin(1, 10'000'000.0);
  counters.on_event(trace_event_from_record(first));
  counters.on_event(trace_event_from_record(second));
  EXPECT_EQ(counters.take(gen).frames, 1u);
}

}  // namespace
}  // namespace vorflux

/*
 * Turns a finished play session into a record, compares it with earlier ones of the same
 * executable and keeps the list as JSON. Recording finishes the capture, builds the record from
 * its totals, loads the old list, averages the matching entries, then appends, trims and saves.
 * The averages are taken before the append, so the new session does not enter its own comparison.
 * Writer and reader must agree on the key names, since the reader requires each one.
 */
#include "watcher/history.hpp"

#include <algorithm>

#include "storage/store.hpp"
#include "util/exe_key.hpp"

namespace vorflux {

using read::Need;
using read::Read;

std::string history_json(const std::vector<Record>& records) {
  json::Writer w;
  w.begin_array();
  for (const Record& r : records) {
    w.begin_object();
    w.key("exe").string(r.exe);
    w.key("name").string(r.name);
    w.key("started").unsigned_integer(r.started);
    w.key("minutes").number(r.minutes);
    w.key("frames").unsigned_integer(r.frames);
    w.key("avg_fps").number(r.avg_fps);
    w.key("low1_fps").number(r.low1_fps);
    w.key("low01_fps").number(r.low01_fps);
    w.key("optimizations").unsigned_integer(r.optimizations);
    w.end_object();
  }
  w.end_array();
  return w.take();
}

Read<Record> read_record_json(const json::Value& v) {
  Record r;
  if (auto done = read::read_fields(v, "struct Record",
                                    {
                                        {"exe", Need::required, read::into(r.exe)},
                                        {"name", Need::required, read::into(r.name)},
                                        {"started", Need::required, read::into(r.started)},
                                        {"minutes", Need::required, read::into(r.minutes)},
                                        {"frames", Need::required, read::into(r.frames)},
                                        {"avg_fps", Need::required, read::into(r.avg_fps)},
                                        {"low1_fps", Need::required, read::into(r.low1_fps)},
                                        {"low01_fps", Need::required, read::into(r.low01_fps)},
                                        {"optimizations", Need::required, read::into(r.optimizations)},
                                    });
      !done)
    return std::unexpected(std::move(done.error()));
  return r;
}

Read<std::vector<Record>> read_history_json(const json::Value& v) {
  return read::read_list(v, read_record_json);
}

std::optional<std::vector<Record>> load_history(const std::filesystem::path& dir) {
  return load_store(dir, kHistoryFile, read_history_json);
}

std::optional<HistorySummary> history_summary(std::span<const Record> records, std::string_view exe) {
  HistorySummary s;
  double avg = 0, low1 = 0;
  for (const Record& r : records) {
    // Written as a negated >= so that a NaN duration is skipped too; exactly 1.0 minute counts.
    if (r.exe != exe || !(r.minutes >= kHistoryMinMinutes)) continue;
    avg += r.avg_fps;
    low1 += r.low1_fps;
    ++s.sessions;
  }
  if (s.sessions == 0) return std::nullopt;
  // A plain mean per session, not weighted by length: sessions at 60 and 90 fps give 75 whether
  // they ran 5 minutes or 50. The zero check above keeps the division defined.
  s.avg_fps = avg / static_cast<double>(s.sessions);
  s.low1_fps = low1 / static_cast<double>(s.sessions);
  return s;
}

HistoryClock history_clock_now() {
  return HistoryClock{unix_seconds_now(), std::chrono::steady_clock::now()};
}

std::optional<Record> make_record(const GameSession& session, const FrameTotals& totals,
                                  const HistoryClock& clock) {
  if (totals.frames < kHistoryMinFrames) return std::nullopt;
  Record r;
  r.exe = exe_key(session.game.exe_path);
  r.name = session.game.name;
  r.started = clock.unix_seconds;
  // The start is the wall clock minus the elapsed steady time, so a wall clock changed during play
  // does not distort the length. At 1700000000 with 3600 s elapsed it is 1699996400. More elapsed
  // seconds than the clock holds give 0 instead of an unsigned wrap, and a steady time before the
  // start leaves the current time.
  if (clock.now >= session.started) {
    const auto elapsed = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(clock.now - session.started).count());
    r.started = elapsed > clock.unix_seconds ? 0 : clock.unix_seconds - elapsed;
  }
  // The length comes from frame times, not from the clocks: 90000 ms gives 1.5.
  r.minutes = totals.total_ms / 60000.0;
  r.frames = totals.frames;
  r.avg_fps = average_fps(totals.frames, totals.total_ms);
  r.low1_fps = percentile_low(totals.histogram, totals.frames, 1.0);
  r.low01_fps = percentile_low(totals.histogram, totals.frames, 0.1);
  r.optimizations = static_cast<std::uint64_t>(
      std::count_if(session.optimizations.begin(), session.optimizations.end(),
                    [](const Optimization& o) { return !o.skipped; }));
  return r;
}

std::optional<RecordedSession> record_history(const std::filesystem::path& dir,
                                              const GameSession& session, FrameCapture* capture) {
  return record_history(dir, session, capture, history_clock_now());
}

std::optional<RecordedSession> record_history(const std::filesystem::path& dir,
                                              const GameSession& session, FrameCapture* capture,
                                              const HistoryClock& clock) {
  if (!capture) return std::nullopt;
  // The capture is finished before the frame count is judged, so one too short to record is ended
  // as well.
  const FrameTotals totals = finish_frame_capture(*capture);
  auto record = make_record(session, totals, clock);
  if (!record) return std::nullopt;
  std::vector<Record> history = load_history(dir).value_or(std::vector<Record>{});
  // The record is copied here because the next statement moves it into the list.
  RecordedSession out{*record, history_summary(history, record->exe)};
  history.push_back(std::move(*record));
  // The oldest entries stand first, so 501 records lose the one at the front.
  if (history.size() > kHistoryKept)
    history.erase(history.begin(), history.end() - static_cast<std::ptrdiff_t>(kHistoryKept));
  (void)save_store_file(dir, kHistoryFile, history_json(history));
  return out;
}

}  // namespace vorflux

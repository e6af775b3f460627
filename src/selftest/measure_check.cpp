// The frame-counter and overhead sections.
#include <fmt/format.h>

#include <chrono>
#include <map>
#include <set>

#include "catalog/debug_text.hpp"
#include "games/classify.hpp"
#include "games/game_db.hpp"
#include "platform/crash.hpp"
#include "selftest/selftest.hpp"

namespace vorflux {

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock never runs backwards, so the difference is not negative and the cast to
// unsigned keeps its value.
std::uint64_t elapsed_us(Clock::time_point since) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - since).count());
}
// Whole milliseconds, rounded down: 1999 us gives 1.
std::uint64_t elapsed_ms(Clock::time_point since) { return elapsed_us(since) / 1000; }

// Calls per timing loop; the measured figures are means over this many.
constexpr int kLooks = 500;
constexpr std::uint64_t kTickBudgetUs = 2000;
// Ten times the tick budget, since a first look also classifies the application and may scan its
// modules.
constexpr std::uint64_t kFirstLookBudgetUs = 20000;
constexpr std::uint64_t kWorkingSetBudgetMb = 40;

// The 3-D API test for the sample path: it cannot tell, every time.
std::optional<bool> no_3d_probe() { return std::nullopt; }

}  // namespace

// 300 presents have 299 gaps between them, hence the expected count. The accepted range includes
// both ends, so 250 passes and 249 fails, which leaves room for some lost or extra events. The FPS
// value is only printed: 299 frames in 4983 ms show as 60, and a total of 0 ms shows as 0 instead
// of dividing by zero.
FrameCountVerdict frame_count_verdict(std::string_view mode, std::uint64_t frames, double total_ms) {
  const double fps = total_ms > 0 ? static_cast<double>(frames) * 1000.0 / total_ms : 0.0;
  if (frames >= 250 && frames <= 310) {
    return {true, fmt::format("{}: counted {} frame times, {:.0f} FPS average", mode, frames, fps)};
  }
  return {false,
          fmt::format("{}: counted {} frame times ({:.0f} FPS), expected about 299", mode, frames, fps)};
}

// Repeats the same presents once per event source and once with both, each time with a capture of
// its own. A mode that fails adds its line and the loop goes on, so one broken source does not
// hide the results of the others.
void check_frame_counter(Report& report, SelftestHost& host) {
  report.heading("== frame counter (300 presents from a Direct3D 11 WARP window)");
  struct CaptureMode {
    const char* name;
    bool present_calls;
    bool kernel;
  };
  constexpr CaptureMode modes[] = {
      {"DXGI events", true, false},
      {"kernel events", false, true},
      {"both", true, true},
  };
  for (const CaptureMode& mode : modes) {
    auto capture = host.frames().start_frame_capture(host.own_pid(), mode.present_calls, mode.kernel);
    if (!capture) {
      report.fail(fmt::format("{}: {}", mode.name, capture.error()));
      continue;
    }
    // The capture must already be running when the frames are presented. Once started it ends in
    // one of two ways: dropped here when presenting failed, or finished below for its totals.
    if (Status shown = host.present_test_frames(); !shown) {
      drop_frame_capture(*capture);
      report.fail(fmt::format("{}: {}", mode.name, shown.error()));
      continue;
    }
    const FrameTotals totals = finish_frame_capture(*capture);
    const FrameCountVerdict verdict = frame_count_verdict(mode.name, totals.frames, totals.total_ms);
    if (verdict.ok) {
      report.ok(verdict.text);
    } else {
      report.fail(verdict.text);
    }
  }
}

// Gives one line per exceeded area, and an empty list when all is within budget. The two timings
// share a line, so a tick of 2500 us and a first look of 30000 us give one failure, not two. A
// value equal to its limit passes: 40 MB is accepted, 41 is not.
std::vector<std::string> overhead_budget_failures(std::uint64_t tick_us, std::uint64_t first_look_us,
                                                  std::uint64_t working_set_mb) {
  std::vector<std::string> lines;
  if (tick_us > kTickBudgetUs || first_look_us > kFirstLookBudgetUs) {
    lines.emplace_back("detection tick over budget");
  }
  if (working_set_mb > kWorkingSetBudgetMb) lines.emplace_back("memory over budget");
  return lines;
}

// Loads the databases and scans for installed games before the timed loops, so that this one-time
// work stays out of the per-look figures. Its memory still counts, because the working set is read
// at the end.
void check_overhead(Report& report, const std::shared_ptr<SystemOps>& ops, SelftestHost& host) {
  report.heading("== overhead (budgets: detection tick < 2 ms, memory < 40 MB without window)");

  auto started = Clock::now();
  auto known = load_known_games();
  if (!known) fatal("built-in game database is valid: " + quoted_debug_text(known.error()));
  const GenreDb genres = load_genre_db();
  report.line(fmt::format("game databases loaded in {} ms ({} curated, {} Steam genres)",
                          elapsed_ms(started), known->game.size(), genres.by_app_id.size()));

  started = Clock::now();
  const std::vector<LibraryGame> installed = host.scan_installed_games();
  report.line(fmt::format("installed-game scan: {} ms", elapsed_ms(started)));

  // Empty lists: no choice of the user takes part in the classification.
  const std::map<std::string, Genre> user_genres;
  const std::set<std::string> confirmed_games;
  const std::set<std::string> not_games;
  const UserLists user{user_genres, confirmed_games, not_games};
  const Probe3d sample_probe = no_3d_probe;
  // Read after loading and scanning, so the difference taken later covers the two loops.
  const std::uint64_t cpu_start = ops->own_usage().cpu_ms;

  // The first look at a new foreground application: the watcher's check and
  // the classification, with the module scan where it gets that far.
  started = Clock::now();
  for (int i = 0; i < kLooks; ++i) {
    // The foreground application is asked for in each round, as it can change or be absent during
    // the loop. With none, a fixed path and the probe without an answer keep the classification
    // part of the measurement.
    if (std::optional<ForegroundApp> app = ops->foreground_app()) {
      (void)classify_process(app->exe_path, app->fullscreen, app->coverage,
                             probe_3d_api(ops, app->pid), known->game, genres, installed, user);
    } else {
      (void)classify_process("C:\\Games\\Some Game\\game.exe", false, 0.5f, sample_probe,
                             known->game, genres, installed, user);
    }
  }
  // Integer division drops the fraction: 1249999 us over 500 looks gives 2499.
  const std::uint64_t first_look_us = elapsed_us(started) / kLooks;

  // The steady tick while no game runs: the foreground check alone.
  started = Clock::now();
  for (int i = 0; i < kLooks; ++i) (void)ops->foreground_app();
  const std::uint64_t tick_us = elapsed_us(started) / kLooks;

  report.line(fmt::format(
      "first look at a new foreground app (worst case, includes module scan): {} us", first_look_us));
  const OwnUsage usage = ops->own_usage();
  // Both values are unsigned, so a later reading below the first would wrap to a huge number; it
  // counts as 0 instead.
  const std::uint64_t cpu_used = usage.cpu_ms > cpu_start ? usage.cpu_ms - cpu_start : 0;
  report.line(fmt::format("steady watcher tick (every 2 s): {} us; CPU used by this whole test: {} ms",
                          tick_us, cpu_used));
  report.line(fmt::format("working set: {} MB", usage.working_set_mb));

  // Only exceeded budgets add a line here; the figures above are printed either way.
  for (const std::string& line : overhead_budget_failures(tick_us, first_look_us, usage.working_set_mb)) {
    report.fail(line);
  }
}

}  // namespace vorflux

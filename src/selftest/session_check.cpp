// The session section (the session tweaks of a play session applied to a
// stand-in process and undone again, then the CPU-set check on it) and the
// detection section.
#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "catalog/debug_text.hpp"
#include "engine/config.hpp"
#include "pergame/per_game.hpp"
#include "pergame/session.hpp"
#include "selftest/printed.hpp"
#include "selftest/selftest.hpp"

namespace vorflux {

namespace {

// A hand-built detection result, so the session code runs without a real game having been
// detected. The two passes differ only in the genre passed in here.
Detection stand_in_game(Genre genre) {
  Detection d;
  d.verdict = DetectionVerdict::game;
  d.name = "Stand-in";
  d.exe_path = "cmd.exe";
  d.detected_by = DetectedBy::known_game;
  d.genre = genre;
  return d;
}

// One full round for one genre: note the process priority and mouse settings, apply the session
// tweaks, report each one, undo them, then compare with the noted values. Both passes use the same
// process, so the second starts from whatever the first one left behind.
void run_pass(Report& report, SystemOps& ops, std::span<const Tweak> tweaks, const Config& config,
              const std::filesystem::path& data_dir, std::uint32_t pid, Genre genre,
              RunNotes& notes) {
  const std::string g = genre_debug_text(genre);
  // These two readings are the reference for the comparison at the end. They have to come before
  // apply_session_tweaks, or they would already hold the changed values.
  const Result<PriorityClass> prio_before = ops.priority_of(pid);
  const Result<MouseParams> mouse_before = ops.mouse_params();

  PerGame per_game = load_per_game(data_dir, tweaks);
  const GameSession session =
      apply_session_tweaks(ops, tweaks, config, data_dir, per_game, stand_in_game(genre), pid);

  for (const Optimization& o : session.optimizations) {
    // A skipped tweak counts as a failure in this test, and its reason is added to the line.
    if (o.skipped) {
      report.fail(g + " " + o.id + " " + *o.skipped);
    } else {
      report.ok(g + " " + o.id);
    }
  }

  // The priority is checked only when the session lists a tweak with "priority_high" in its id; a
  // pass without one reports nothing about it.
  auto raised = std::find_if(session.optimizations.begin(), session.optimizations.end(),
                             [](const Optimization& o) {
                               return o.id.find("priority_high") != std::string::npos;
                             });
  if (raised != session.optimizations.end()) {
    const Result<PriorityClass> now = ops.priority_of(pid);
    if (!(now && *now == PriorityClass::high)) {
      report.fail("priority not High during session: " + printed::value(ops.priority_of(pid)));
    }
  }

  // Undo needs the session's own undo data first and the per-game data after it. Errors from both
  // go into one list, so a failure in the first step does not keep the second from running.
  std::vector<std::string> errors = restore_session(ops, data_dir, session.undo);
  for (std::string& e : restore_per_game(per_game, ops)) errors.push_back(std::move(e));
  // The flag is set here and not cleared, so a failed undo in the first pass still counts after a
  // good second pass.
  if (!errors.empty()) notes.undo_failed = true;

  // An empty error list is not enough: priority and mouse settings are read again and must equal
  // the earlier readings.
  if (errors.empty() && ops.priority_of(pid) == prio_before && ops.mouse_params() == mouse_before) {
    report.ok(g + " session restored");
    return;
  }
  const Result<PriorityClass> prio_now = ops.priority_of(pid);
  const Result<MouseParams> mouse_now = ops.mouse_params();
  report.fail(fmt::format("{} not restored: errs={} prio={}/{} mouse={}/{}", g, printed::value(errors),
                          printed::value(prio_now), printed::value(prio_before),
                          printed::value(mouse_now), printed::value(mouse_before)));
}

}  // namespace

std::string cpu_sets_ok_text() { return "OK   cpu sets set, read back and cleared"; }

// Gives the process half of the CPU sets, reads them back, clears them and reads once more. The
// process must still be running.
void check_cpu_sets(Report& report, SystemOps& ops, std::uint32_t pid) {
  const std::vector<CpuSetInfo> sets = ops.system_cpu_sets();
  // Sets keep each value once: eight processors that all report 32768 KB print a single L3 size.
  std::set<std::uint32_t> l3_sizes;
  std::set<std::uint32_t> classes;
  for (const CpuSetInfo& s : sets) {
    l3_sizes.insert(s.l3_kb);
    classes.insert(s.efficiency_class);
  }
  report.line(fmt::format("cpu sets: {} logical processors, L3 sizes {} KB, efficiency classes {}",
                          sets.size(), printed::value(l3_sizes), printed::value(classes)));
  // The test for empty is needed because all_of is true for an empty list.
  if (!sets.empty() && std::all_of(sets.begin(), sets.end(),
                                   [](const CpuSetInfo& s) { return s.l3_kb == 0; })) {
    report.note("no L3 cache sizes reported for this CPU");
  }
  // With one processor, half rounds down to zero ids. Setting an empty list is the same call as
  // clearing, so the check would prove nothing.
  if (sets.size() < 2) {
    report.fail("no CPU set information");
    return;
  }

  std::vector<std::uint32_t> ids;
  for (std::size_t i = 0; i < sets.size() / 2; ++i) ids.push_back(sets[i].id);

  // All five steps run even when an earlier one fails, so clearing is still tried and the failure
  // line can show every result.
  const auto before = ops.process_cpu_sets(pid);
  const Status set = ops.set_process_cpu_sets(pid, ids);
  const auto during = ops.process_cpu_sets(pid);
  const Status clear = ops.set_process_cpu_sets(pid, {});
  const auto after = ops.process_cpu_sets(pid);

  // Each result is tested before its value is used. The ids read back must match in order as well
  // as in content.
  const bool ok = before && before->empty() && set && during && *during == ids && clear && after &&
                  after->empty();
  if (ok) {
    report.line(cpu_sets_ok_text());
    return;
  }
  report.fail(fmt::format("cpu sets: before={} set={} during={} clear={} after={}",
                          printed::value(before), printed::value(set), printed::value(during),
                          printed::value(clear), printed::value(after)));
}

void check_session_tweaks(Report& report, SystemOps& ops, std::span<const Tweak> tweaks,
                          const std::filesystem::path& data_dir, SelftestHost& host,
                          RunNotes& notes) {
  report.heading("== session tweaks against a stand-in game process");
  auto stand_in = host.start_stand_in();
  if (!stand_in) {
    report.fail("could not start stand-in process: " + stand_in.error());
    return;
  }
  const std::uint32_t pid = (*stand_in)->pid();

  // Starting from the defaults with a fixed preset and no overrides keeps the user's saved choices
  // out of the result.
  Config config = default_config();
  config.preset = "competitive";
  config.overrides.clear();

  for (Genre genre : {Genre::shooter, Genre::open_world}) {
    run_pass(report, ops, tweaks, config, data_dir, pid, genre, notes);
  }
  check_cpu_sets(report, ops, pid);
  (*stand_in)->terminate();
}

void check_detection(Report& report, SystemOps& ops, SelftestHost& host) {
  report.heading("== detection");
  report.line(fmt::format("installed games found: {}", host.scan_installed_games().size()));

  constexpr std::uint32_t kEdge = 64;
  const std::optional<IconImage> icon = ops.exe_icon("C:\\Windows\\explorer.exe", kEdge);
  bool visible = false;
  // 64 x 64 pixels of four bytes make 16384 bytes. Alpha is every fourth byte from index 3, and
  // one non-zero alpha is enough; a wrong size leaves the icon counted as not visible.
  if (icon && icon->rgba.size() == kEdge * kEdge * 4) {
    for (std::size_t i = 3; i < icon->rgba.size(); i += 4) visible = visible || icon->rgba[i] != 0;
  }
  if (visible) {
    report.ok("icon extraction");
  } else {
    report.fail("icon extraction: " +
                (icon ? fmt::format("Some({})", icon->rgba.size()) : std::string("None")));
  }
  report.line("free memory: " + printed::value(ops.free_memory()) + " MB");
}

}  // namespace vorflux

#include "pergame/session.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "catalog/catalog.hpp"
#include "engine/engine.hpp"
#include "engine/undo_store.hpp"
#include "platform/system_folders.hpp"
#include "storage/file_io.hpp"
#include "storage/store.hpp"
#include "util/exe_key.hpp"

namespace vorflux {

namespace {

// Whether a game's launch priority may be requested machine-wide: only for
// an ".exe" that is no Windows process, does not live in the Windows folder
// and is not named like a program of the system folders, so nothing can get
// a system program raised for everyone by posing as a game (the setting goes
// by file name alone).
bool launch_priority_allowed(std::string_view exe_path) {
  const std::string key = exe_key(exe_path);
  if (!key.ends_with(".exe")) return false;
  if (is_protected_process_name(key) || is_system_program_name(key)) return false;
  auto folder_form = [](std::string_view p) {
    std::string s = ascii_lower(p);
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
  };
  std::string windows = folder_form(windows_folder());
  while (!windows.empty() && windows.back() == '\\') windows.pop_back();
  windows += '\\';
  return !folder_form(exe_path).starts_with(windows);
}

bool genre_fits(const Tweak& tweak, const std::optional<Genre>& genre) {
  if (tweak.genres.empty()) return true;
  return genre && std::find(tweak.genres.begin(), tweak.genres.end(), *genre) != tweak.genres.end();
}

// A GPU preference of this tweak is already recorded for exactly this
// executable path (two games may share a file name).
bool has_gpu_preference(std::span<const PerGameEntry> entries, std::string_view tweak,
                        std::string_view exe_path) {
  return std::any_of(entries.begin(), entries.end(), [&](const PerGameEntry& e) {
    const auto* p = std::get_if<prior::Registry>(&e.prior);
    return e.tweak == tweak && p && p->key == kUserGpuPreferencesKey &&
           ascii_lower(p->name) == ascii_lower(exe_path);
  });
}

// Drops the leftover entries whose process is gone (or was replaced by a
// newer one with its id): they count as undone. Gives whether any went.
bool settle_leftovers(SystemOps& ops, std::vector<Entry>& entries, const RecordTime* record) {
  auto gone = [&](std::uint32_t pid) { return !recorded_process_running(ops, pid, record); };
  const std::size_t before = entries.size();
  bool changed = false;
  std::erase_if(entries, [&](Entry& e) {
    if (const auto* p = std::get_if<prior::Priority>(&e.prior)) return gone(p->pid);
    if (const auto* p = std::get_if<prior::Throttling>(&e.prior)) return gone(p->pid);
    if (const auto* p = std::get_if<prior::CpuSets>(&e.prior)) return gone(p->pid);
    if (auto* p = std::get_if<prior::PriorityMany>(&e.prior)) {
      changed |= std::erase_if(p->items, [&](const auto& item) { return gone(item.first); }) > 0;
      return p->items.empty();
    }
    return false;
  });
  return changed || entries.size() != before;
}

// What happened to one action: go on with the next, or end the tweak.
enum class Next { go_on, end };

struct SessionApply {
  SystemOps& ops;
  const std::filesystem::path& dir;
  PerGame& per_game;
  GameSession& session;
  const Tweak& tweak;
  const GameTarget& target;
  Optimization& outcome;

  Next gpu_preference(const Action& a) {
    if (has_gpu_preference(per_game.entries, tweak.id, target.exe)) return Next::go_on;
    const std::size_t before = per_game.entries.size();
    RecordPerGameEntry sink(per_game, tweak.id, target.exe);
    if (auto r = apply_action(ops, a, target, sink); !r) {
      // Only when the sink recorded one: the newest match is then its own
      // entry, never an older one of another path with the same file name.
      if (per_game.entries.size() > before) forget_per_game(per_game, ops, tweak.id, target.exe);
      outcome.skipped = std::move(r.error());
      return Next::end;
    }
    outcome.note = kNoteNextStart;
    return Next::go_on;
  }

  // A protected game refused the priority change: ask Windows to give the
  // class at the game's next launch instead.
  Next protected_fallback(PriorityClass cls, std::string failure) {
    if (has_per_game(per_game.entries, tweak.id, target.exe)) {
      outcome.note = kNoteProtectedAtLaunch;
      return Next::go_on;
    }
    auto give_up = [&] {
      outcome.skipped = std::move(failure);
      return Next::end;
    };
    if (!launch_priority_allowed(target.exe)) return give_up();
    const std::string key = perf_options_key(exe_key(target.exe));
    auto old = ops.reg_read(key, kCpuPriorityClassValue);
    if (!old) return give_up();
    if (!remember_per_game(per_game, tweak.id, target.exe,
                           prior::Registry{key, kCpuPriorityClassValue, *old}))
      return give_up();
    const std::uint32_t value = cls == PriorityClass::high ? 3 : 6;
    if (!ops.reg_write(key, kCpuPriorityClassValue, RegDword{value})) {
      forget_per_game(per_game, ops, tweak.id, target.exe);
      return give_up();
    }
    outcome.note = kNoteProtectedSet;
    return Next::go_on;
  }

  Next other(const Action& a) {
    const std::size_t before = session.undo.size();
    RecordSessionEntry sink(session.undo, tweak.id, dir);
    auto r = apply_action(ops, a, target, sink);
    if (r) {
      if (const auto* purge = std::get_if<action::StandbyPurge>(&a))
        session.standby_purge_mb = purge->below_free_mb;
      return Next::go_on;
    }
    if (session.undo.size() > before) {
      const Prior& recorded = session.undo[before].prior;
      if (restore_prior(ops, recorded) || is_passing_kind(recorded)) {
        session.undo.resize(before);
        (void)save_session(dir, session.undo);
      }
    }
    if (const auto* gp = std::get_if<action::GamePriority>(&a);
        gp && (gp->class_ == PriorityClass::above_normal || gp->class_ == PriorityClass::high))
      return protected_fallback(gp->class_, std::move(r.error()));
    outcome.skipped = std::move(r.error());
    return Next::end;
  }
};

}  // namespace

GameSession apply_session_tweaks(SystemOps& ops, std::span<const Tweak> tweaks, const Config& config,
                                 const std::filesystem::path& dir, PerGame& per_game,
                                 const Detection& game, std::uint32_t pid,
                                 std::chrono::steady_clock::time_point started,
                                 const ProcessStartTime& process_started) {
  GameSession session;
  session.game = game;
  session.pid = pid;
  session.started = started;
  const auto written = files::modified(dir / kSessionFile);
  if (auto leftover = load_session(dir, tweaks)) {
    session.undo = std::move(*leftover);
    std::optional<RecordTime> record;
    if (written) record = RecordTime{*written, process_started};
    if (settle_leftovers(ops, session.undo, record ? &*record : nullptr))
      (void)save_session(dir, session.undo);
  }
  if (config.paused) return session;

  const SystemInfo info = ops.system_info();
  const GameTarget target{game.exe_path, pid};
  for (const Tweak& tweak : tweaks) {
    if (tweak.scope != Scope::session || !tweak_enabled(config, tweak) ||
        !genre_fits(tweak, game.genre) || machine_misses(tweak, info))
      continue;
    Optimization outcome{tweak.id, tweak.title, std::nullopt, std::nullopt, !tweak.genres.empty()};
    SessionApply step{ops, dir, per_game, session, tweak, target, outcome};
    for (const Action& a : tweak.actions) {
      const Next next = std::holds_alternative<action::GpuPreference>(a) ? step.gpu_preference(a)
                                                                          : step.other(a);
      if (next == Next::end) break;
    }
    session.optimizations.push_back(std::move(outcome));
  }
  return session;
}

std::vector<std::string> restore_session(SystemOps& ops, const std::filesystem::path& dir,
                                         const std::vector<Entry>& entries,
                                         const ProcessStartTime& started) {
  std::optional<RecordTime> record;
  if (auto written = files::modified(dir / kSessionFile)) record = RecordTime{*written, started};
  std::vector<std::string> errors;
  std::vector<Entry> kept;  // newest first
  for (std::size_t i = entries.size(); i-- > 0;) {
    auto r = restore_prior(ops, entries[i].prior, record ? &*record : nullptr);
    if (r) continue;
    errors.push_back(fmt::format("{}: {}", entries[i].tweak, r.error()));
    kept.push_back(entries[i]);
  }
  if (!kept.empty()) {
    std::reverse(kept.begin(), kept.end());
    (void)save_session(dir, kept);
  } else if (!remove_store_file(dir, kSessionFile)) {
    // An undeleted file would make the next start undo the same values again.
    // What keeps it from being deleted (another program holding it open)
    // may keep it from being replaced too; a torn "[]" reads as corrupt,
    // which is as empty.
    if (!save_session(dir, {})) (void)overwrite_store_file(dir, kSessionFile, session_json({}));
  }
  return errors;
}

}  // namespace vorflux

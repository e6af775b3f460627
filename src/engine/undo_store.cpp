/*
 * Stores the journal and session lists of undo records and decides whether a record matches the
 * catalog. Loading passes load_store a callback that first parses the JSON and then holds every
 * record against the actions of its tweak; the first mismatch is returned as a read error for the
 * whole file. The matching rule depends on the prior's kind and is chosen by visiting it with
 * RecordedBy. Per-game records have a separate check, which the loaders here do not call. Saving
 * turns the full list into text and hands it to save_store_file.
 */
#include "engine/undo_store.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "catalog/catalog.hpp"
#include "platform/guid.hpp"
#include "platform/system_folders.hpp"
#include "storage/store.hpp"
#include "util/exe_key.hpp"

namespace vorflux {

using read::Need;
using read::Read;

// For "game.exe" the result ends in "Image File Execution Options\game.exe\PerfOptions". The name
// is inserted unchanged, so a backslash in it would lead to a different key;
// per_game_entry_fits_catalog excludes that before comparing.
std::string perf_options_key(std::string_view exe_key) {
  std::string key = kPerfOptionsKeyPrefix;
  key += exe_key;
  key += kPerfOptionsKeySuffix;
  return key;
}

// The pointer refers into the caller's span and is valid only as long as those tweaks are. With
// duplicate ids the first one wins.
const Tweak* find_tweak(std::span<const Tweak> tweaks, std::string_view id) {
  for (const Tweak& t : tweaks)
    if (t.id == id) return &t;
  return nullptr;
}

namespace {

// True when the tweak has an action of type A that satisfies pred; actions of other types are
// skipped, and a null tweak gives false.
template <class A, class F>
bool any_action(const Tweak* tweak, F&& pred) {
  if (!tweak) return false;
  return std::any_of(tweak->actions.begin(), tweak->actions.end(), [&](const Action& a) {
    const A* x = std::get_if<A>(&a);
    return x && pred(*x);
  });
}

// Compares parsed values, so two spellings of one GUID match. Text that does not parse matches
// nothing, not even itself.
bool same_guid(std::string_view a, std::string_view b) {
  auto x = parse_guid(a);
  auto y = parse_guid(b);
  return x && y && *x == *y;
}

// Takes the larger enumerator value as the higher class, so reordering PriorityClass would change
// which records are accepted.
bool ranks_above(PriorityClass a, PriorityClass b) {
  return static_cast<int>(a) > static_cast<int>(b);
}

// Whether an action of `tweak` records this prior: the kind it produces,
// and the registry value, field, power setting or classes it names.
struct RecordedBy {
  const Tweak* tweak;
  template <class A>
  bool any() const {
    // Used for kinds whose record holds nothing that could be compared with the action; having an
    // action of the right type is enough.
    return any_action<A>(tweak, [](const A&) { return true; });
  }
  bool operator()(const prior::Registry& p) const {
    // Key and name must match the catalog's text exactly, including case. The old value is not
    // compared, since it came from the machine and not from the catalog.
    return any_action<action::Registry>(
        tweak, [&](const action::Registry& a) { return a.key == p.key && a.name == p.name; });
  }
  bool operator()(const prior::RegistryField& p) const {
    return any_action<action::RegistryField>(tweak, [&](const action::RegistryField& a) {
      return a.key == p.key && a.name == p.name && a.field == p.field;
    });
  }
  bool operator()(const prior::PowerSetting& p) const {
    return any_action<action::PowerSetting>(tweak, [&](const action::PowerSetting& a) {
      // The scheme and the ac and dc numbers are left out because they describe the machine before
      // the change.
      return same_guid(a.subgroup, p.subgroup) && same_guid(a.setting, p.setting);
    });
  }
  // Only processes that ran above the action's class were lowered and recorded.
  bool operator()(const prior::PriorityMany& p) const {
    return any_action<action::BackgroundPriority>(tweak, [&](const action::BackgroundPriority& a) {
      // The comparison is strict: a process recorded at the action's own class makes the record
      // fail. An empty list passes, as all_of is true for no items.
      return std::all_of(p.items.begin(), p.items.end(),
                         [&](const auto& item) { return ranks_above(item.second, a.class_); });
    });
  }
  bool operator()(const prior::PowerScheme&) const { return any<action::PowerScheme>(); }
  bool operator()(const prior::Mouse&) const { return any<action::MouseAcceleration>(); }
  bool operator()(const prior::Priority&) const { return any<action::GamePriority>(); }
  bool operator()(const prior::Throttling&) const { return any<action::GamePowerThrottlingOff>(); }
  bool operator()(const prior::KeepAwake&) const { return any<action::KeepAwake>(); }
  bool operator()(const prior::Overlay&) const { return any<action::PowerOverlay>(); }
  bool operator()(const prior::CpuSets&) const { return any<action::GameCpuSets>(); }
  bool operator()(const prior::Nothing&) const { return any<action::StandbyPurge>(); }
};

}  // namespace

Status entry_fits_catalog(const Entry& e, std::span<const Tweak> tweaks) {
  const Tweak* tweak = find_tweak(tweaks, e.tweak);
  if (!tweak) return fail(fmt::format("undo record of the unknown tweak {}", e.tweak));
  // The tweak is known to be non-null here, so a false result means that none of its actions fits
  // the prior.
  if (!std::visit(RecordedBy{tweak}, e.prior))
    return fail(fmt::format("undo record of {} names a change its tweak never makes", e.tweak));
  return {};
}

Status per_game_entry_fits_catalog(const PerGameEntry& e, std::span<const Tweak> tweaks) {
  const auto* p = std::get_if<prior::Registry>(&e.prior);
  if (!p) return fail(fmt::format("per-game undo record of {} is not a registry value", e.tweak));
  const Tweak* tweak = find_tweak(tweaks, e.tweak);
  if (!tweak) return fail(fmt::format("undo record of the unknown tweak {}", e.tweak));
  bool fits = false;
  // The key selects the rule. Any key other than the graphics preference one has to pass as a
  // launch priority key below.
  if (p->key == kUserGpuPreferencesKey) {
    fits = !e.exe.empty() && exe_key(p->name) == e.exe &&
           any_action<action::GpuPreference>(tweak, [](const auto&) { return true; });
  } else {
    // A separator in the name would reach into another registry key, and "Game.exe" fails because
    // only the lower-cased form is accepted. Protected process names and system program names are
    // refused as well.
    const bool plain_exe = !e.exe.empty() && e.exe.find_first_of("\\/") == std::string::npos &&
                           e.exe == ascii_lower(e.exe) && e.exe.ends_with(".exe") &&
                           !is_protected_process_name(e.exe) && !is_system_program_name(e.exe);
    // The key is rebuilt from the entry's exe and compared whole, so the record cannot name one
    // program and touch another. The tweak also needs a game priority action of above_normal or
    // high; other classes do not count.
    fits = plain_exe && p->key == perf_options_key(e.exe) && p->name == kCpuPriorityClassValue &&
           any_action<action::GamePriority>(tweak, [](const action::GamePriority& a) {
             return a.class_ == PriorityClass::above_normal || a.class_ == PriorityClass::high;
           });
  }
  if (!fits) return fail(fmt::format("undo record of {} names a change its tweak never makes", e.tweak));
  return {};
}

std::string journal_json(const std::vector<Entry>& entries) {
  json::Writer w;
  // The journal wraps its list in an object with "entries", while session_json writes the bare
  // array; each loader expects its own shape.
  w.begin_object().key("entries");
  write_entries_json(w, entries);
  w.end_object();
  return w.take();
}

std::string session_json(const std::vector<Entry>& entries) {
  json::Writer w;
  write_entries_json(w, entries);
  return w.take();
}

std::vector<Entry> load_journal(const std::filesystem::path& dir, std::span<const Tweak> tweaks) {
  auto entries = load_store(dir, kJournalFile, [&](const json::Value& v) -> Read<std::vector<Entry>> {
    std::vector<Entry> out;
    if (auto r = read::read_fields(v, "struct Journal",
                                   {{"entries", Need::required, read::into_list(out, read_entry_json)}});
        !r)
      return std::unexpected(std::move(r.error()));
    // Runs after the whole list was parsed. One record that does not fit rejects all of them, so
    // no partial journal is returned.
    for (const Entry& e : out)
      if (auto fits = entry_fits_catalog(e, tweaks); !fits) return read::error(fits.error());
    return out;
  });
  // Turns "no usable file" into an empty list, so callers cannot tell it from a journal without
  // entries.
  return entries ? std::move(*entries) : std::vector<Entry>{};
}

Status save_journal(const std::filesystem::path& dir, const std::vector<Entry>& entries) {
  return save_store_file(dir, kJournalFile, journal_json(entries));
}

std::optional<std::vector<Entry>> load_session(const std::filesystem::path& dir,
                                               std::span<const Tweak> tweaks) {
  // Unlike load_journal, passes the empty optional on: none means no usable session file, while an
  // empty list means a file that held no records.
  return load_store(dir, kSessionFile, [&](const json::Value& v) -> Read<std::vector<Entry>> {
    auto out = read_entries_json(v);
    if (!out) return out;
    for (const Entry& e : *out)
      if (auto fits = entry_fits_catalog(e, tweaks); !fits) return read::error(fits.error());
    return out;
  });
}

Status save_session(const std::filesystem::path& dir, const std::vector<Entry>& entries) {
  return save_store_file(dir, kSessionFile, session_json(entries));
}

}  // namespace vorflux

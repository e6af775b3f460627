/*
 * Applies, undoes and reports tweaks, using the journal as the record of what is in force.
 * apply_tweak checks the requirements, undoes an earlier application and runs the actions in
 * order, rolling back when one fails. undo_tweak restores a tweak's entries from newest to oldest
 * and keeps the failed ones in the journal. tweak_state combines the journal with the live system
 * values, so it can tell a change made here from one that was already there or was altered later.
 */
#include "engine/engine.hpp"

#include <algorithm>

#include "engine/apply.hpp"
#include "engine/undo_store.hpp"
#include "util/exe_key.hpp"

namespace vorflux {

Engine open_engine(Catalog catalog, std::shared_ptr<SystemOps> ops, std::filesystem::path data_dir,
                   UnusableStoreFiles* unusable) {
  Engine engine;
  // Must come before the catalog is moved, because load_journal reads its tweaks.
  engine.journal = load_journal(data_dir, catalog.tweak, unusable);
  engine.catalog = std::move(catalog);
  engine.data_dir = std::move(data_dir);
  engine.ops = std::move(ops);
  return engine;
}

bool tweak_enabled(const Config& config, const Tweak& tweak) {
  // An override decides either way, so false turns off a tweak that the preset includes.
  if (auto it = config.overrides.find(tweak.id); it != config.overrides.end()) return it->second;
  return std::find(tweak.presets.begin(), tweak.presets.end(), config.preset) != tweak.presets.end();
}

std::optional<std::string> machine_misses(const Tweak& tweak, const SystemInfo& info) {
  if (tweak.form == FormFactor::desktop && info.laptop) return "Desktop PCs only";
  if (tweak.form == FormFactor::laptop && !info.laptop) return "Laptops only";
  if (tweak.cpu == CpuKind::split_cache && !info.split_cache)
    return "Only for CPUs with 3D V-Cache on one of two dies";
  if (tweak.cpu == CpuKind::hybrid && !info.hybrid)
    return "Only for CPUs with performance and efficiency cores";
  // A build of 0 on either side means no limit or an unknown version, and the check is passed
  // over.
  if (tweak.min_build != 0 && info.build != 0 && info.build < tweak.min_build)
    return "Needs a newer Windows version";
  return std::nullopt;
}

bool is_journaled(const Engine& engine, std::string_view id) {
  return std::any_of(engine.journal.begin(), engine.journal.end(),
                     [&](const Entry& e) { return e.tweak == id; });
}

Status check_requirements(Engine& engine, const Tweak& tweak) {
  return check_requirements(engine, tweak, engine.ops->system_info());
}

Status check_requirements(Engine& engine, const Tweak& tweak, const SystemInfo& machine) {
  if (auto why = machine_misses(tweak, machine)) return fail(std::move(*why));
  for (const Action& a : tweak.actions) {
    const auto* plan = std::get_if<action::PowerScheme>(&a);
    // A tweak already in the journal passes without its plan, so a plan that has since gone does
    // not block it here.
    if (plan && !engine.ops->scheme_exists(plan->scheme) && !is_journaled(engine, tweak.id))
      return fail("This power plan is not available on this PC");
  }
  return {};
}

namespace {

const Tweak* find(const Engine& engine, std::string_view id) {
  return find_tweak(engine.catalog.tweak, id);
}

// Takes the entries of `id` at the end of the journal (after the last entry
// of another tweak) back out, newest first, keeping those whose undo failed
// and whose prior is not of a passing kind.
void roll_back(Engine& engine, std::string_view id) {
  // Finds the start of the trailing run: with five entries of which the last two belong to id,
  // first ends at 3. apply_tweak has undone older entries of the tweak beforehand, so the run
  // holds just the current attempt.
  std::size_t first = engine.journal.size();
  while (first > 0 && engine.journal[first - 1].tweak == id) --first;
  std::vector<Entry> fresh(std::make_move_iterator(engine.journal.begin() + static_cast<std::ptrdiff_t>(first)),
                           std::make_move_iterator(engine.journal.end()));
  engine.journal.resize(first);
  std::vector<Entry> stay;  // newest first
  // Newest first, so when two actions touched the same value, the oldest prior is written last and
  // wins.
  for (std::size_t i = fresh.size(); i-- > 0;) {
    if (restore_prior(*engine.ops, fresh[i].prior)) continue;
    if (is_passing_kind(fresh[i].prior)) continue;
    stay.push_back(std::move(fresh[i]));
  }
  // stay was filled newest first; the reverse iterators put the entries back in their original
  // order.
  engine.journal.insert(engine.journal.end(), std::make_move_iterator(stay.rbegin()),
                        std::make_move_iterator(stay.rend()));
  (void)save_journal(engine.data_dir, engine.journal);
}

// Whether one action's target value is in place.
struct Matches {
  SystemOps& ops;

  bool operator()(const action::Registry& a) const {
    auto v = ops.reg_read(a.key, a.name);
    // Three tests: the read worked, the value exists, and it equals the target in both type and
    // content.
    return v && *v && **v == a.value;
  }
  bool operator()(const action::PowerScheme& a) const {
    auto active = ops.active_scheme();
    // Compared without regard to ASCII case, since the same scheme id may be spelled either way.
    return active && ascii_lower(*active) == ascii_lower(a.scheme);
  }
  bool operator()(const action::PowerSetting& a) const {
    auto active = ops.active_scheme();
    if (!active) return false;
    auto values = ops.read_power_setting(*active, a.subgroup, a.setting);
    // The dc value counts only if the action sets one, just as the change step leaves it alone
    // otherwise.
    return values && values->ac == a.ac && (!a.dc || values->dc == *a.dc);
  }
  bool operator()(const action::MouseAcceleration& a) const {
    auto params = ops.mouse_params();
    // Compares only the on/off number, so other thresholds with acceleration on still match.
    return params && ((*params)[2] != 0) == a.enabled;
  }
  bool operator()(const action::RegistryField& a) const {
    auto v = ops.reg_read(a.key, a.name);
    if (!v) return false;
    std::string text;
    if (*v) {
      const auto* sz = std::get_if<RegSz>(&**v);
      // A number or raw data cannot hold a field list and so never matches; an absent value is
      // searched as empty text.
      if (!sz) return false;
      text = sz->value;
    }
    auto field = get_field(text, a.field);
    return field && *field == a.value;
  }
  template <class A>
  bool operator()(const A&) const {
    return false;  // only session tweaks use the other kinds
  }
};

}  // namespace

Status apply_tweak(Engine& engine, std::string_view id) {
  const Tweak* found = find(engine, id);
  if (!found) return fail("unknown tweak");
  const Tweak& tweak = *found;
  if (tweak.scope == Scope::session) return fail("applied automatically while a game runs");
  if (auto r = check_requirements(engine, tweak); !r) return r;
  // Undone first, so that the new priors record the values from before the tweak and not the
  // tweak's own.
  if (is_journaled(engine, tweak.id)) {
    if (auto r = undo_tweak(engine, tweak.id); !r) return r;
  }
  for (const Action& a : tweak.actions) {
    // Each action gets its own sink and its own journal entry, saved before that action changes
    // anything.
    RecordJournalEntry sink(engine.journal, tweak.id, engine.data_dir);
    if (auto r = apply_action(*engine.ops, a, std::nullopt, sink); !r) {
      // Also reverts the failing action if its prior was recorded, since its change may have been
      // made in part.
      roll_back(engine, tweak.id);
      return fail(std::move(r.error()));
    }
  }
  return {};
}

Status undo_tweak(Engine& engine, std::string_view id) {
  // Works on copies; the journal stays complete until all restores have been tried.
  std::vector<Entry> mine;
  for (const Entry& e : engine.journal)
    if (e.tweak == id) mine.push_back(e);
  std::vector<Entry> failed;  // newest first
  std::optional<std::string> first_error;
  for (std::size_t i = mine.size(); i-- > 0;) {
    auto r = restore_prior(*engine.ops, mine[i].prior);
    if (r) continue;
    if (!first_error) first_error = r.error();
    failed.push_back(std::move(mine[i]));
  }
  std::erase_if(engine.journal, [&](const Entry& e) { return e.tweak == id; });
  // Entries that failed to restore return to the journal, so a later undo can try them again.
  engine.journal.insert(engine.journal.end(), std::make_move_iterator(failed.begin()),
                        std::make_move_iterator(failed.end()));
  // A failed save is reported ahead of a restore error; of several restore errors, the first is
  // returned.
  if (auto r = save_journal(engine.data_dir, engine.journal); !r) return r;
  if (first_error) return fail(std::move(*first_error));
  return {};
}

std::vector<TweakFailure> undo_all(Engine& engine) {
  // Copies of the ids, because undo_tweak erases the journal entries they come from.
  std::vector<std::string> ids;
  // Orders tweaks by their latest entry, each once: the journal A, B, A gives A, then B.
  for (std::size_t i = engine.journal.size(); i-- > 0;) {
    const std::string& id = engine.journal[i].tweak;
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  std::vector<TweakFailure> failures;
  for (const std::string& id : ids) {
    // A failure is noted and the loop goes on, so one stuck tweak does not keep the others
    // applied.
    if (auto r = undo_tweak(engine, id); !r) failures.push_back(TweakFailure{id, r.error()});
  }
  return failures;
}

namespace {

Status requirements(Engine& engine, const Tweak& tweak, const SystemInfo* machine) {
  return machine ? check_requirements(engine, tweak, *machine) : check_requirements(engine, tweak);
}

// `machine` null: read when a requirement is checked.
TweakState state_of(Engine& engine, std::string_view id, const SystemInfo* machine) {
  const Tweak* found = find(engine, id);
  if (!found) return tweak_states::Unavailable{"unknown"};
  const Tweak& tweak = *found;
  if (tweak.scope == Scope::session) {
    if (auto r = requirements(engine, tweak, machine); !r) return tweak_states::Unavailable{r.error()};
    return tweak_states::Session{};
  }
  const bool journaled = is_journaled(engine, tweak.id);
  // Requirements matter only for a tweak that is not in the journal; one that is applied must not
  // show as unavailable, or its undo would be hidden behind that state.
  if (!journaled) {
    if (auto r = requirements(engine, tweak, machine); !r) return tweak_states::Unavailable{r.error()};
  }
  // One action that differs or cannot be read makes the whole tweak count as not matching.
  const bool matches = std::all_of(tweak.actions.begin(), tweak.actions.end(), [&](const Action& a) {
    return std::visit(Matches{*engine.ops}, a);
  });
  if (journaled) {
    if (matches) return tweak_states::Applied{};
    return tweak_states::ChangedOutside{};
  }
  if (matches) return tweak_states::AlreadySet{};
  return tweak_states::NotApplied{};
}

}  // namespace

TweakState tweak_state(Engine& engine, std::string_view id) { return state_of(engine, id, nullptr); }

TweakState tweak_state(Engine& engine, std::string_view id, const SystemInfo& machine) {
  return state_of(engine, id, &machine);
}

}  // namespace vorflux

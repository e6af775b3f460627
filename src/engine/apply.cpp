/*
 * Carries out one action in three steps and can later reverse it. apply_action visits the action
 * with ReadStep to get a prior, passes that to the sink, then visits the action again with
 * ChangeStep, which takes details such as the power scheme or the process list from the prior.
 * restore_prior visits a stored prior with RestoreStep and skips processes that have exited or
 * whose id was reused. The field list functions edit one name inside a semicolon-separated text,
 * so a change to one entry keeps the others.
 */
#include "engine/apply.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "catalog/catalog.hpp"
#include "engine/undo_store.hpp"
#include "games/unicode.hpp"
#include "platform/cpu_topology.hpp"
#include "util/exe_key.hpp"

namespace vorflux {

// ---------------------------------------------------------------------------
// Sinks

Status RecordJournalEntry::record(const Prior& prior) {
  // journal_ refers to the caller's list, which must outlive the sink. The entry goes in before
  // the save because save_journal is handed the whole list.
  journal_.push_back(Entry{tweak_, clone_prior(prior)});
  if (auto r = save_journal(dir_, journal_); !r) {
    // Drops the entry just added, so a failed save leaves the list as it was; apply_action then
    // stops before the change.
    journal_.pop_back();
    return r;
  }
  return {};
}

Status RecordSessionEntry::record(const Prior& prior) {
  // Same order as in the journal sink: append, save, and pop again when the save fails, so the
  // list never keeps a prior that could not be stored.
  undo_.push_back(Entry{tweak_, clone_prior(prior)});
  if (auto r = save_session(dir_, undo_); !r) {
    undo_.pop_back();
    return r;
  }
  return {};
}

// ---------------------------------------------------------------------------
// Field list texts

namespace {

// The size test comes first and spares names of different length the lowercasing.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

// Calls f once per trimmed piece, empty ones included: "a=1;b=2;" gives "a=1", "b=2" and "", and
// an empty text gives one empty piece. Callers that rebuild the text therefore have to skip empty
// pieces.
template <class F>
void for_each_piece(std::string_view text, F&& f) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t cut = text.find(';', start);
    f(trim_white_space(text.substr(start, cut == std::string_view::npos ? text.npos : cut - start)));
    if (cut == std::string_view::npos) break;
    start = cut + 1;
  }
}

// A piece without "=" is its own key, so set_field and remove_field can match a bare word, while
// get_field passes it over.
std::string_view piece_key(std::string_view piece) {
  const std::size_t eq = piece.find('=');
  return eq == std::string_view::npos ? piece : piece.substr(0, eq);
}

}  // namespace

std::string_view trim_white_space(std::string_view text) { return unicode::trim(text); }

// The first entry with the name wins, and only its first "=" splits it: "a=b=c" gives "b=c" for a.
// An entry "a=" gives an empty text, which is not the same as no result.
std::optional<std::string> get_field(std::string_view text, std::string_view name) {
  std::optional<std::string> found;
  for_each_piece(text, [&](std::string_view piece) {
    if (found) return;
    const std::size_t eq = piece.find('=');
    if (eq == std::string_view::npos) return;
    if (same_name(trim_white_space(piece.substr(0, eq)), name))
      found = std::string(trim_white_space(piece.substr(eq + 1)));
  });
  return found;
}

// Rewrites the entry where it stands and closes every piece with ";": setting y to 3 in "x=1;y=2"
// gives "x=1;y=3;". The name is written in the caller's spelling.
std::string set_field(std::string_view text, std::string_view name, std::string_view value) {
  std::string out;
  bool replaced = false;
  for_each_piece(text, [&](std::string_view piece) {
    if (piece.empty()) return;
    if (same_name(piece_key(piece), name)) {
      // A later duplicate of the name is dropped, so one entry with the new value remains.
      if (replaced) return;
      replaced = true;
      out += fmt::format("{}={};", name, value);
      return;
    }
    out += piece;
    out += ';';
  });
  // No entry had the name, so it goes at the end; an empty text becomes just this entry.
  if (!replaced) out += fmt::format("{}={};", name, value);
  return out;
}

// Drops every entry with the name. The result is empty when nothing else was in the text, which
// RestoreStep uses to decide whether to delete the registry value.
std::string remove_field(std::string_view text, std::string_view name) {
  std::string out;
  for_each_piece(text, [&](std::string_view piece) {
    if (piece.empty()) return;
    if (same_name(trim_white_space(piece_key(piece)), name)) return;
    out += piece;
    out += ';';
  });
  return out;
}

// ---------------------------------------------------------------------------
// Applying

namespace {

constexpr const char* kNeedsGame = "this change only works while a game is running";
constexpr const char* kNoPlan = "this power plan is not available on this PC";
constexpr const char* kUnexpectedType = "unexpected registry value type; left unchanged";
constexpr const char* kMismatch = "internal error: undo information does not match the change";
constexpr const char* kNotNeeded = "not needed on this CPU";
// Matches in engine.cpp looks only at the third number to tell on from off, so it must be nonzero
// here and zero in kMouseAccelOff.
constexpr MouseParams kMouseAccelOn{6, 10, 1};
constexpr MouseParams kMouseAccelOff{0, 0, 0};

// Relies on the enumerator values of PriorityClass rising with the priority.
bool ranks_above(PriorityClass a, PriorityClass b) {
  return static_cast<int>(a) > static_cast<int>(b);
}

// The text of a value that holds a field list: an absent value is the empty
// text, a number or raw data is refused.
Result<std::optional<std::string>> field_list_text(SystemOps& ops, std::string_view key,
                                                   std::string_view name) {
  auto value = ops.reg_read(key, name);
  if (!value) return fail(value.error());
  // Absent is kept apart from empty, so that the read step can record whether the value existed.
  if (!*value) return std::optional<std::string>();
  if (const auto* sz = std::get_if<RegSz>(&**value)) return std::optional<std::string>(sz->value);
  return fail(kUnexpectedType);
}

// The read step: the prior the action replaces.
struct ReadStep {
  SystemOps& ops;
  // Null when no game runs. The operators that dereference it belong to kinds listed in
  // is_game_bound, which apply_action checks first.
  const GameTarget* game;

  Result<Prior> operator()(const action::Registry& a) const {
    auto v = ops.reg_read(a.key, a.name);
    if (!v) return fail(v.error());
    // The value may be absent; that is recorded too and makes the restore delete the value instead
    // of writing one.
    return Prior{prior::Registry{a.key, a.name, *v}};
  }
  Result<Prior> operator()(const action::PowerScheme& a) const {
    // Checked before anything is recorded, so a missing plan leaves no undo entry behind.
    if (!ops.scheme_exists(a.scheme)) return fail(kNoPlan);
    auto active = ops.active_scheme();
    if (!active) return fail(active.error());
    return Prior{prior::PowerScheme{*active}};
  }
  Result<Prior> operator()(const action::PowerSetting& a) const {
    auto active = ops.active_scheme();
    if (!active) return fail(active.error());
    auto values = ops.read_power_setting(*active, a.subgroup, a.setting);
    if (!values) return fail(values.error());
    // The scheme is part of the prior: the change and the restore write to this one even if
    // another plan becomes active in between.
    return Prior{prior::PowerSetting{*active, a.subgroup, a.setting, values->ac, values->dc}};
  }
  Result<Prior> operator()(const action::MouseAcceleration&) const {
    auto params = ops.mouse_params();
    if (!params) return fail(params.error());
    return Prior{prior::Mouse{*params}};
  }
  Result<Prior> operator()(const action::GamePriority&) const {
    auto cls = ops.priority_of(game->pid);
    if (!cls) return fail(cls.error());
    return Prior{prior::Priority{game->pid, *cls}};
  }
  Result<Prior> operator()(const action::GamePowerThrottlingOff&) const {
    // Only the process id is kept, since no earlier throttling state is read.
    return Prior{prior::Throttling{game->pid}};
  }
  Result<Prior> operator()(const action::KeepAwake&) const { return Prior{prior::KeepAwake{}}; }
  Result<Prior> operator()(const action::BackgroundPriority& a) const {
    std::vector<std::string> wanted;
    wanted.reserve(a.processes.size());
    for (const auto& p : a.processes) wanted.push_back(ascii_lower(p));
    auto list = ops.list_processes();
    if (!list) return fail(list.error());
    // This list fixes which processes the change step touches: it works through these items and
    // does not search again, so each changed process has its old class on record.
    prior::PriorityMany out;
    for (const ProcessEntry& p : *list) {
      // The game itself is left out even when its name is on the list.
      if (p.pid == game->pid || wanted.empty()) continue;
      const std::string name = exe_key(p.exe);
      if (std::find(wanted.begin(), wanted.end(), name) == wanted.end()) continue;
      if (is_protected_process_name(name)) continue;
      auto cls = ops.priority_of(p.pid);
      // Only processes above the wanted class are taken, so the action can lower a priority but
      // not raise one. A process whose class cannot be read is passed over without failing the
      // action.
      if (cls && ranks_above(*cls, a.class_)) out.items.emplace_back(p.pid, *cls);
    }
    return Prior{std::move(out)};
  }
  Result<Prior> operator()(const action::StandbyPurge&) const { return Prior{prior::Nothing{}}; }
  Result<Prior> operator()(const action::PowerOverlay&) const {
    auto mode = ops.power_mode();
    if (!mode) return fail(mode.error());
    return Prior{prior::Overlay{*mode}};
  }
  Result<Prior> operator()(const action::GpuPreference&) const {
    auto v = ops.reg_read(kUserGpuPreferencesKey, game->exe);
    if (!v) return fail(v.error());
    // The prior is the whole registry value, not just the one field, so it is restored like a
    // plain registry change.
    return Prior{prior::Registry{kUserGpuPreferencesKey, game->exe, *v}};
  }
  Result<Prior> operator()(const action::GameCpuSets&) const {
    auto ids = ops.process_cpu_sets(game->pid);
    if (!ids) return fail(ids.error());
    return Prior{prior::CpuSets{game->pid, *ids}};
  }
  Result<Prior> operator()(const action::RegistryField& a) const {
    auto text = field_list_text(ops, a.key, a.name);
    if (!text) return fail(text.error());
    const bool existed = text->has_value();
    // A missing field is recorded as no old value, and existed tells whether the registry value
    // was there at all; the restore needs both.
    return Prior{prior::RegistryField{a.key, a.name, a.field, get_field(text->value_or(""), a.field),
                                      existed}};
  }
};

// The change step, working on the prior the read step made.
struct ChangeStep {
  SystemOps& ops;
  const GameTarget* game;
  const Prior& recorded;

  // Null when the prior is of another kind than the action needs; each operator then fails with
  // kMismatch before it changes anything.
  template <class P>
  const P* as() const {
    return std::get_if<P>(&recorded);
  }

  Status operator()(const action::Registry& a) const {
    if (!as<prior::Registry>()) return fail(kMismatch);
    return ops.reg_write(a.key, a.name, a.value);
  }
  Status operator()(const action::PowerScheme& a) const {
    if (!as<prior::PowerScheme>()) return fail(kMismatch);
    return ops.set_active_scheme(a.scheme);
  }
  Status operator()(const action::PowerSetting& a) const {
    const auto* p = as<prior::PowerSetting>();
    if (!p) return fail(kMismatch);
    // The call takes both values, so an action without a dc value writes the recorded one back.
    if (auto r = ops.write_power_setting(p->scheme, p->subgroup, p->setting, a.ac, a.dc.value_or(p->dc));
        !r)
      return r;
    // Windows takes up edited plan settings when the plan is activated, so the scheme is activated
    // again although it was already the active one.
    return ops.set_active_scheme(p->scheme);
  }
  Status operator()(const action::MouseAcceleration& a) const {
    if (!as<prior::Mouse>()) return fail(kMismatch);
    return ops.set_mouse_params(a.enabled ? kMouseAccelOn : kMouseAccelOff);
  }
  Status operator()(const action::GamePriority& a) const {
    if (!as<prior::Priority>()) return fail(kMismatch);
    return ops.set_priority(game->pid, a.class_);
  }
  Status operator()(const action::GamePowerThrottlingOff&) const {
    if (!as<prior::Throttling>()) return fail(kMismatch);
    return ops.set_power_throttling(game->pid, false);
  }
  Status operator()(const action::KeepAwake&) const {
    if (!as<prior::KeepAwake>()) return fail(kMismatch);
    return ops.keep_awake_request(true);
  }
  Status operator()(const action::BackgroundPriority& a) const {
    const auto* p = as<prior::PriorityMany>();
    if (!p) return fail(kMismatch);
    // A process may have exited since the read; its failure is ignored so that the rest still get
    // the new class.
    for (const auto& item : p->items) (void)ops.set_priority(item.first, a.class_);
    return {};
  }
  Status operator()(const action::StandbyPurge&) const {
    if (!as<prior::Nothing>()) return fail(kMismatch);
    return {};
  }
  Status operator()(const action::PowerOverlay& a) const {
    if (!as<prior::Overlay>()) return fail(kMismatch);
    return ops.set_power_mode(a.overlay);
  }
  Status operator()(const action::GpuPreference& a) const {
    const auto* p = as<prior::Registry>();
    if (!p) return fail(kMismatch);
    std::string base;
    if (p->value)
      if (const auto* sz = std::get_if<RegSz>(&*p->value)) base = sz->value;
    // Merges into the recorded text: "A=1;GpuPreference=0;" with the value 2 becomes
    // "A=1;GpuPreference=2;". An absent value starts from the empty text.
    return ops.reg_write(kUserGpuPreferencesKey, game->exe,
                         RegSz{set_field(base, "GpuPreference", fmt::format("{}", a.value))});
  }
  Status operator()(const action::GameCpuSets& a) const {
    const auto* p = as<prior::CpuSets>();
    if (!p) return fail(kMismatch);
    if (!p->ids.empty()) return {};  // the game already has CPU sets
    auto chosen = choose_cpu_sets(ops.system_cpu_sets(), a.prefer);
    if (!chosen) return fail(kNotNeeded);
    return ops.set_process_cpu_sets(game->pid, *chosen);
  }
  Status operator()(const action::RegistryField& a) const {
    if (!as<prior::RegistryField>()) return fail(kMismatch);
    // Read again because the prior holds only the one field, while the write needs the full text
    // with its other entries.
    auto text = field_list_text(ops, a.key, a.name);
    if (!text) return fail(text.error());
    return ops.reg_write(a.key, a.name, RegSz{set_field(text->value_or(""), a.field, a.value)});
  }
};

}  // namespace

// Any kind whose read or change step uses the game pointer has to be listed here, or that step
// would dereference null.
bool is_game_bound(const Action& action) {
  return std::holds_alternative<action::GamePriority>(action) ||
         std::holds_alternative<action::GamePowerThrottlingOff>(action) ||
         std::holds_alternative<action::BackgroundPriority>(action) ||
         std::holds_alternative<action::PowerOverlay>(action) ||
         std::holds_alternative<action::GpuPreference>(action) ||
         std::holds_alternative<action::GameCpuSets>(action);
}

Result<Prior> apply_action(SystemOps& ops, const Action& action,
                           const std::optional<GameTarget>& game, PriorSink& sink) {
  if (is_game_bound(action) && !game) return fail(kNeedsGame);
  // Points into the caller's optional and may stay null for kinds that are not game bound.
  const GameTarget* target = game ? &*game : nullptr;
  auto recorded = std::visit(ReadStep{ops, target}, action);
  if (!recorded) return recorded;
  if (auto r = sink.record(*recorded); !r)
    return fail(fmt::format("could not save undo information, nothing was changed: {}", r.error()));
  if (auto r = std::visit(ChangeStep{ops, target, *recorded}, action); !r) return fail(r.error());
  return recorded;
}

// ---------------------------------------------------------------------------
// Restoring

bool recorded_process_running(SystemOps& ops, std::uint32_t pid, const RecordTime* record) {
  if (!ops.process_alive(pid)) return false;
  // Without a record, a start time function or a known start time, a live process id is enough to
  // count as running.
  if (record && record->started) {
    // With a record written at 10:00, a process started at 10:05 holds a reused id and gives
    // false; one started at 9:50 gives true.
    if (auto started = record->started(pid); started && *started > record->written) return false;
  }
  return true;
}

namespace {

// Undoes one prior per call. Operators for a single process return success once it has gone, so
// the caller can drop the entry instead of retrying it forever.
struct RestoreStep {
  SystemOps& ops;
  const RecordTime* record;

  bool still_running(std::uint32_t pid) const { return recorded_process_running(ops, pid, record); }

  Status operator()(const prior::Registry& p) const {
    if (!p.value) return ops.reg_delete(p.key, p.name);
    return ops.reg_write(p.key, p.name, *p.value);
  }
  Status operator()(const prior::PowerScheme& p) const { return ops.set_active_scheme(p.scheme); }
  Status operator()(const prior::PowerSetting& p) const {
    if (auto r = ops.write_power_setting(p.scheme, p.subgroup, p.setting, p.ac, p.dc); !r) return r;
    auto active = ops.active_scheme();
    if (!active) return fail(active.error());
    // Activated again only if the recorded scheme is the active one, to make the values take
    // effect; otherwise the restore would switch the user to another plan.
    if (*active == p.scheme) return ops.set_active_scheme(p.scheme);
    return {};
  }
  Status operator()(const prior::Mouse& p) const { return ops.set_mouse_params(p.params); }
  Status operator()(const prior::Priority& p) const {
    if (!still_running(p.pid)) return {};
    return ops.set_priority(p.pid, p.class_);
  }
  Status operator()(const prior::PriorityMany& p) const {
    // Each process is checked and restored by itself, and one failure does not stop the others or
    // get reported.
    for (const auto& [pid, cls] : p.items)
      if (still_running(pid)) (void)ops.set_priority(pid, cls);
    return {};
  }
  Status operator()(const prior::Throttling& p) const {
    if (!still_running(p.pid)) return {};
    // Passes nullopt, neither on nor off, because the read step stored no earlier state to return
    // to.
    return ops.set_power_throttling(p.pid, std::nullopt);
  }
  Status operator()(const prior::KeepAwake&) const { return ops.keep_awake_request(false); }
  Status operator()(const prior::Overlay& p) const { return ops.set_power_mode(p.overlay); }
  Status operator()(const prior::CpuSets& p) const {
    if (!still_running(p.pid)) return {};
    return ops.set_process_cpu_sets(p.pid, p.ids);
  }
  Status operator()(const prior::RegistryField& p) const {
    // Starts from the text as it is now, so entries other programs added since the change survive
    // the restore.
    auto text = field_list_text(ops, p.key, p.name);
    if (!text) return fail(text.error());
    const std::string now = text->value_or("");
    const std::string next = p.old ? set_field(now, p.field, *p.old) : remove_field(now, p.field);
    // If the value did not exist before and removing the field leaves "", it is deleted. If "b=2;"
    // was added meanwhile, that text is written instead. A value that existed is kept even when it
    // ends up empty.
    if (!next.empty() || p.existed) return ops.reg_write(p.key, p.name, RegSz{next});
    return ops.reg_delete(p.key, p.name);
  }
  Status operator()(const prior::Nothing&) const { return {}; }
};

}  // namespace

Status restore_prior(SystemOps& ops, const Prior& prior, const RecordTime* record) {
  return std::visit(RestoreStep{ops, record}, prior);
}

}  // namespace vorflux

#include "ui/actions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "catalog/debug_text.hpp"
#include "engine/apply.hpp"

namespace vorflux {
namespace {

namespace ts = tweak_states;

// The lock lasts only for the clone, so callers can write to disk or call the engine without
// holding it.
Config config_copy(AppState& app) {
  auto c = app.config->lock();
  return clone_config(*c);
}

void note(AppState& app, std::string text, bool ok) { set_notice(app, std::move(text), ok, app_now(app)); }

// Clears only the build time; the old states stay in the map until cached_tweak_state next
// rebuilds it.
void invalidate_status_cache(AppState& app) { app.status_cache.built.reset(); }

bool presets_choose(const Tweak& tweak, std::string_view preset) {
  return std::find(tweak.presets.begin(), tweak.presets.end(), preset) != tweak.presets.end();
}

std::vector<std::string> restore_per_game_locked(AppState& app) {
  auto store = app.per_game->lock();
  return restore_per_game(*store, *app.engine.ops);
}

// The save step; a failure is the notice and comes back with its text.
Status save_step(AppState& app) {
  const Config copy = config_copy(app);
  Status s = save_config(app.data_folder, copy);
  if (s) return s;
  const std::string text = fmt::format("Could not save settings: {}", s.error());
  note(app, text, false);
  return fail(text);
}

struct ReconcileOutcome {
  std::uint64_t count = 0;
  Status first_error;  // "{title}: {error}" of the first call that failed
};

ReconcileOutcome reconcile(AppState& app) {
  const Config config = config_copy(app);
  std::vector<Tweak> persistent;
  for (const Tweak& t : app.engine.catalog.tweak)
    if (t.scope == Scope::persistent) persistent.push_back(clone_tweak(t));

  ReconcileOutcome out;
  std::vector<std::string> errors;
  for (const Tweak& t : persistent) {
    const bool wanted = !config.paused && tweak_enabled(config, t);
    const TweakState state = tweak_state(app.engine, t.id);
    const bool outside = std::holds_alternative<ts::ChangedOutside>(state);
    Status result;
    if (wanted && (std::holds_alternative<ts::NotApplied>(state) || outside))
      result = apply_tweak(app.engine, t.id);
    else if (!wanted && (std::holds_alternative<ts::Applied>(state) || outside))
      result = undo_tweak(app.engine, t.id);
    else
      continue;
    if (result) ++out.count;
    else errors.push_back(fmt::format("{}: {}", t.title, result.error()));
  }
  invalidate_status_cache(app);
  send_recheck(app);
  if (!errors.empty()) {
    note(app, errors.front(), false);
    out.first_error = fail(errors.front());
  }
  return out;
}

// The first step of an action that failed, with the text its notice had.
// An action ends with its success notice only when no step failed; else the
// first failure stays the notice, as later notices would hide it.
class FirstFailure {
 public:
  void add(const Status& step) {
    if (!step && !first_) first_ = step.error();
  }
  void note_or(AppState& app, std::string success) {
    if (first_) note(app, *first_, false);
    else note(app, std::move(success), true);
  }
  const std::optional<std::string>& first() const { return first_; }

 private:
  std::optional<std::string> first_;
};

// The notice of an action whose success says that the running game's
// session was undone too. That undo is the watcher's, on the action's
// recheck: while a game runs, the notice waits for the watcher's answer
// (frame_logic sets it), and an undo failure there is the notice unless the
// action's own steps failed first. Made before the action's first step.
class SessionEndNotice {
 public:
  explicit SessionEndNotice(AppState& app)
      : game_(app.runtime_state->lock()->current_game.has_value()), sent_(app.rechecks_sent) {}

  void note_or(AppState& app, std::optional<std::string> failure, std::string success,
               std::string undo_prefix) {
    if (!game_ || app.rechecks_sent == sent_) {  // nothing to wait for, or no watcher to answer
      if (failure) note(app, std::move(*failure), false);
      else note(app, std::move(success), true);
      return;
    }
    PendingNotice pending{app.rechecks_sent, std::move(failure), std::nullopt, std::move(success),
                          std::move(undo_prefix)};
    // The undo failure an earlier action waited with is not lost with its notice.
    if (app.pending_notice) pending.undo_failure = std::move(app.pending_notice->undo_failure);
    app.pending_notice = std::move(pending);
  }

 private:
  bool game_;
  std::uint64_t sent_;
};

}  // namespace

void save_config_or_notify(AppState& app) { (void)save_step(app); }

Status toggle_start_with_windows(AppState& app, bool on) {
  Status s = app.seams.set_start_with_windows ? app.seams.set_start_with_windows(on)
                                             : Status(fail("start with Windows is not available"));
  if (!s) {
    const std::string text = fmt::format("Could not change start with Windows: {}", s.error());
    note(app, text, false);
    return fail(text);
  }
  app.config->lock()->start_with_windows = on;
  return save_step(app);
}

std::uint64_t reconcile_persistent(AppState& app) { return reconcile(app).count; }

void restore_all_action(AppState& app) {
  SessionEndNotice session_end(app);
  {
    auto c = app.config->lock();
    c->preset = "none";
    c->overrides.clear();
  }
  FirstFailure failed;
  failed.add(save_step(app));
  invalidate_status_cache(app);
  std::vector<TweakFailure> failures = undo_all(app.engine);
  for (std::string& e : restore_per_game_locked(app)) failures.push_back({"per-game", std::move(e)});
  send_recheck(app);
  std::optional<std::string> failure = failed.first();
  if (!app.unusable_undo_files.empty())
    failure = fmt::format("Could not restore: {}", unusable_store_file_text(app.unusable_undo_files.front()));
  else if (!failures.empty())
    failure = fmt::format("Could not restore {}: {}", failures.front().tweak, failures.front().error);
  session_end.note_or(app, std::move(failure), "Every change was undone. Your PC is back to how it was.",
                      "Could not restore ");
}

void master_switch_action(AppState& app, bool was_on) {
  SessionEndNotice session_end(app);
  app.config->lock()->paused = was_on;
  FirstFailure failed;
  failed.add(save_step(app));
  app.optimization_toggled_at = app_now(app);
  const ReconcileOutcome reconciled = reconcile(app);
  failed.add(reconciled.first_error);
  if (!was_on) {
    send_recheck(app);
    failed.note_or(app, fmt::format("Optimization on. {} system settings applied.", reconciled.count));
    return;
  }
  const std::vector<std::string> errors = restore_per_game_locked(app);
  send_recheck(app);
  std::optional<std::string> failure = failed.first();
  if (!errors.empty()) failure = fmt::format("Could not undo: {}", errors.front());
  session_end.note_or(app, std::move(failure), "Optimization off. Windows is back to its own settings.",
                      "Could not undo: ");
}

void first_run_action(AppState& app) {
  app.config->lock()->first_run_done = true;
  FirstFailure failed;
  failed.add(save_step(app));
  if (app.first_run_start_with_windows) failed.add(toggle_start_with_windows(app, true));
  const ReconcileOutcome reconciled = reconcile(app);
  failed.add(reconciled.first_error);
  failed.note_or(app, fmt::format("Done. {} settings changed. Start a game to see the rest.", reconciled.count));
}

void new_app_answer_action(AppState& app, std::string_view key, bool is_game) {
  {
    auto c = app.config->lock();
    (is_game ? c->confirmed_games : c->not_games).insert(std::string(key));
  }
  save_config_or_notify(app);
  // The config lock is already released here, so the two locks are never held together.
  app.runtime_state->lock()->new_app.reset();
  send_recheck(app);
}

void preset_action(AppState& app, std::string_view preset_id) {
  {
    auto c = app.config->lock();
    c->preset = std::string(preset_id);
    c->overrides.clear();
  }
  FirstFailure failed;
  failed.add(save_step(app));
  const ReconcileOutcome reconciled = reconcile(app);
  failed.add(reconciled.first_error);
  failed.note_or(app, fmt::format("Preset applied. {} system settings changed.", reconciled.count));
}

void all_settings_action(AppState& app, bool shown_open) {
  // Negates what the user saw rather than what Config holds now.
  app.config->lock()->show_all_settings = !shown_open;
  save_config_or_notify(app);
}

TweakState cached_tweak_state(AppState& app, std::string_view id) {
  StatusCache& cache = app.status_cache;
  const AppClock::time_point now = app_now(app);
  if (!cache.built || now - *cache.built > kStatusCacheLife) {
    std::map<std::string, TweakState> states;
    const SystemInfo machine = app.engine.ops->system_info();  // once for the whole pass
    for (const Tweak& t : app.engine.catalog.tweak)
      states.insert_or_assign(t.id, tweak_state(app.engine, t.id, machine));
    cache.states = std::move(states);
    cache.built = now;
  }
  auto it = cache.states.find(std::string(id));
  return it == cache.states.end() ? TweakState{ts::NotApplied{}} : it->second;
}

// If the preset chooses the tweak, turning it off stores false and turning it on again erases the
// entry. An override thus exists only where it differs from the preset.
void set_switch_override(Config& config, const Tweak& tweak, bool on) {
  if (on == presets_choose(tweak, config.preset)) config.overrides.erase(tweak.id);
  else config.overrides.insert_or_assign(tweak.id, on);
}

std::vector<std::string> undo_per_game_tweak(PerGame& store, SystemOps& ops, std::string_view tweak) {
  std::vector<PerGameEntry> taken = std::move(store.entries);
  store.entries.clear();
  std::vector<std::string> errors;
  std::vector<bool> keep(taken.size(), true);
  // Counts down from the last entry, and an empty list never enters the loop. If two entries
  // recorded the same setting, the older prior value is restored last and is the one that remains.
  for (std::size_t i = taken.size(); i-- > 0;) {
    const PerGameEntry& e = taken[i];
    if (e.tweak != tweak) continue;
    if (Status s = restore_prior(ops, e.prior); s) keep[i] = false;
    else errors.push_back(fmt::format("{} ({}): {}", e.tweak, e.exe, s.error()));
  }
  // Entries are moved back only now, since the loop above still read them in place. With entries 0
  // and 2 matching and 0 failing, the store keeps 0 and 1 in that order.
  for (std::size_t i = 0; i < taken.size(); ++i)
    if (keep[i]) store.entries.push_back(std::move(taken[i]));
  if (Status s = save_per_game(store); !s)
    errors.push_back(fmt::format("could not update {}: {}", kPerGameFile, s.error()));
  return errors;
}

void tweak_switch_action(AppState& app, const Tweak& tweak, bool on) {
  {
    auto c = app.config->lock();
    set_switch_override(*c, tweak, on);
  }
  save_config_or_notify(app);
  // A persistent tweak is settled by the general pass, which also corrects others that have
  // drifted. For a per-game tweak, switching on only stores the choice and asks for a recheck.
  if (tweak.scope == Scope::persistent) {
    (void)reconcile_persistent(app);
    return;
  }
  if (!on) {
    std::vector<std::string> errors;
    {
      auto store = app.per_game->lock();
      errors = undo_per_game_tweak(*store, *app.engine.ops, tweak.id);
    }
    if (!errors.empty()) note(app, fmt::format("Could not undo: {}", errors.front()), false);
  }
  send_recheck(app);
}

void open_https_url(AppState& app, std::string_view url) {
  if (!url.starts_with("https://")) return;
  Status s = app.seams.open_link ? app.seams.open_link(url) : Status(fail("no link opener"));
  if (!s) note(app, fmt::format("Could not open the link: {}", s.error()), false);
}

void set_close_to_tray(AppState& app, bool on) {
  app.config->lock()->close_to_tray = on;
  save_config_or_notify(app);
}

void set_always_on_top(AppState& app, bool on) {
  app.config->lock()->always_on_top = on;
  save_config_or_notify(app);
}

void store_theme(AppState& app, std::string_view theme) {
  // The lock is a temporary that ends with this statement, which lets the save below take it
  // again.
  app.config->lock()->theme = std::string(theme);
  save_config_or_notify(app);
}

}  // namespace vorflux

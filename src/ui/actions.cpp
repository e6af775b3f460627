#include "ui/actions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "catalog/debug_text.hpp"
#include "engine/apply.hpp"

namespace vorflux {
namespace {

namespace ts = tweak_states;

Config config_copy(UiState& ui) {
  auto c = ui.config->lock();
  return clone_config(*c);
}

void invalidate_status_cache(UiState& ui) { ui.status_cache.built_at.reset(); }

bool presets_choose(const Tweak& tweak, std::string_view preset) {
  return std::find(tweak.presets.begin(), tweak.presets.end(), preset) != tweak.presets.end();
}

std::vector<std::string> restore_per_game_locked(UiState& ui) {
  auto store = ui.per_game->lock();
  return restore_per_game(*store, *ui.engine.ops);
}

}  // namespace

void save_config_or_notify(UiState& ui) {
  const Config copy = config_copy(ui);
  if (Status s = save_config(ui.data_folder, copy); !s)
    ui.set_notice(fmt::format("Could not save settings: {}", s.error()), false);
}

Status toggle_start_with_windows(UiState& ui, bool on) {
  Status s = ui.seams.set_start_with_windows ? ui.seams.set_start_with_windows(on)
                                             : Status(fail("start with Windows is not available"));
  if (!s) {
    ui.set_notice(fmt::format("Could not change start with Windows: {}", s.error()), false);
    return s;
  }
  ui.config->lock()->start_with_windows = on;
  save_config_or_notify(ui);
  return {};
}

std::uint64_t reconcile_persistent(UiState& ui) {
  const Config config = config_copy(ui);
  std::vector<Tweak> persistent;
  for (const Tweak& t : ui.engine.catalog.tweak)
    if (t.scope == Scope::persistent) persistent.push_back(clone_tweak(t));

  std::uint64_t count = 0;
  std::vector<std::string> errors;
  for (const Tweak& t : persistent) {
    const bool wanted = !config.paused && tweak_enabled(config, t);
    const TweakState state = tweak_state(ui.engine, t.id);
    const bool outside = std::holds_alternative<ts::ChangedOutside>(state);
    Status result;
    if (wanted && (std::holds_alternative<ts::NotApplied>(state) || outside))
      result = apply_tweak(ui.engine, t.id);
    else if (!wanted && (std::holds_alternative<ts::Applied>(state) || outside))
      result = undo_tweak(ui.engine, t.id);
    else
      continue;
    if (result) ++count;
    else errors.push_back(fmt::format("{}: {}", t.title, result.error()));
  }
  invalidate_status_cache(ui);
  ui.recheck();
  if (!errors.empty()) ui.set_notice(errors.front(), false);
  return count;
}

void restore_all_action(UiState& ui) {
  {
    auto c = ui.config->lock();
    c->preset = "none";
    c->overrides.clear();
  }
  save_config_or_notify(ui);
  invalidate_status_cache(ui);
  std::vector<TweakFailure> failures = undo_all(ui.engine);
  for (std::string& e : restore_per_game_locked(ui)) failures.push_back({"per-game", std::move(e)});
  ui.recheck();
  if (!failures.empty())
    ui.set_notice(fmt::format("Could not restore {}: {}", failures.front().tweak, failures.front().error), false);
  else
    ui.set_notice("Every change was undone. Your PC is back to how it was.", true);
}

void master_switch_action(UiState& ui, bool was_on) {
  ui.config->lock()->paused = was_on;
  save_config_or_notify(ui);
  ui.optimization_toggled_at = ui.now();
  const std::uint64_t count = reconcile_persistent(ui);
  std::vector<std::string> errors;
  if (was_on) errors = restore_per_game_locked(ui);
  ui.recheck();
  if (!errors.empty())
    ui.set_notice(fmt::format("Could not undo: {}", errors.front()), false);
  else if (was_on)
    ui.set_notice("Optimization off. Windows is back to its own settings.", true);
  else
    ui.set_notice(fmt::format("Optimization on. {} system settings applied.", count), true);
}

void first_run_action(UiState& ui) {
  ui.config->lock()->first_run_done = true;
  save_config_or_notify(ui);
  Status task;
  if (ui.first_run_start_with_windows) task = toggle_start_with_windows(ui, true);
  const std::uint64_t count = reconcile_persistent(ui);
  // A task that could not be registered is not reported as done.
  if (!task)
    ui.set_notice(fmt::format("Could not change start with Windows: {}", task.error()), false);
  else
    ui.set_notice(fmt::format("Done. {} settings changed. Start a game to see the rest.", count), true);
}

void new_app_answer_action(UiState& ui, std::string_view key, bool is_game) {
  {
    auto c = ui.config->lock();
    (is_game ? c->confirmed_games : c->not_games).insert(std::string(key));
  }
  save_config_or_notify(ui);
  ui.runtime_state->lock()->new_app.reset();
  ui.recheck();
}

void preset_action(UiState& ui, std::string_view preset_id) {
  {
    auto c = ui.config->lock();
    c->preset = std::string(preset_id);
    c->overrides.clear();
  }
  save_config_or_notify(ui);
  const std::uint64_t count = reconcile_persistent(ui);
  ui.set_notice(fmt::format("Preset applied. {} system settings changed.", count), true);
}

void all_settings_action(UiState& ui, bool shown_open) {
  ui.config->lock()->show_all_settings = !shown_open;
  save_config_or_notify(ui);
}

TweakState cached_tweak_state(UiState& ui, std::string_view id) {
  StatusCache& cache = ui.status_cache;
  const UiClock::time_point now = ui.now();
  if (!cache.built_at || now - *cache.built_at > kStatusCacheLife) {
    std::map<std::string, TweakState, std::less<>> states;
    for (const Tweak& t : ui.engine.catalog.tweak) states.insert_or_assign(t.id, tweak_state(ui.engine, t.id));
    cache.states = std::move(states);
    cache.built_at = now;
  }
  auto it = cache.states.find(id);
  return it == cache.states.end() ? TweakState{ts::NotApplied{}} : it->second;
}

void set_switch_override(Config& config, const Tweak& tweak, bool on) {
  if (on == presets_choose(tweak, config.preset)) config.overrides.erase(tweak.id);
  else config.overrides.insert_or_assign(tweak.id, on);
}

std::vector<std::string> undo_per_game_tweak(PerGame& store, SystemOps& ops, std::string_view tweak) {
  std::vector<PerGameEntry> taken = std::move(store.entries);
  store.entries.clear();
  std::vector<std::string> errors;
  std::vector<bool> keep(taken.size(), true);
  for (std::size_t i = taken.size(); i-- > 0;) {
    const PerGameEntry& e = taken[i];
    if (e.tweak != tweak) continue;
    if (Status s = restore_prior(ops, e.prior); s) keep[i] = false;
    else errors.push_back(fmt::format("{} ({}): {}", e.tweak, e.exe, s.error()));
  }
  for (std::size_t i = 0; i < taken.size(); ++i)
    if (keep[i]) store.entries.push_back(std::move(taken[i]));
  if (Status s = save_per_game(store); !s)
    errors.push_back(fmt::format("could not update {}: {}", kPerGameFile, s.error()));
  return errors;
}

void tweak_switch_action(UiState& ui, const Tweak& tweak, bool on) {
  {
    auto c = ui.config->lock();
    set_switch_override(*c, tweak, on);
  }
  save_config_or_notify(ui);
  if (tweak.scope == Scope::persistent) {
    (void)reconcile_persistent(ui);
    return;
  }
  if (!on) {
    std::vector<std::string> errors;
    {
      auto store = ui.per_game->lock();
      errors = undo_per_game_tweak(*store, *ui.engine.ops, tweak.id);
    }
    if (!errors.empty()) ui.set_notice(fmt::format("Could not undo: {}", errors.front()), false);
  }
  ui.recheck();
}

void open_https_url(UiState& ui, std::string_view url) {
  if (!url.starts_with("https://")) return;
  Status s = ui.seams.open_link ? ui.seams.open_link(url) : Status(fail("no link opener"));
  if (!s) ui.set_notice(fmt::format("Could not open the link: {}", s.error()), false);
}

void set_close_to_tray(UiState& ui, bool on) {
  ui.config->lock()->close_to_tray = on;
  save_config_or_notify(ui);
}

void set_always_on_top(UiState& ui, bool on) {
  ui.config->lock()->always_on_top = on;
  save_config_or_notify(ui);
}

void store_theme(UiState& ui, std::string_view theme) {
  ui.config->lock()->theme = std::string(theme);
  save_config_or_notify(ui);
}

}  // namespace vorflux

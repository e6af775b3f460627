#pragma once
// The actions behind the page's controls. Each runs on the user-interface
// thread in the frame of its click, in one order: change Config under its
// lock, save config.json, engine or per-game calls, recheck, the final
// notice. Locks are held one at a time, only to copy or change a record
// (the per-game lock for the whole of one per-game undo).
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state/app_state.hpp"

namespace vorflux {

inline constexpr std::chrono::seconds kStatusCacheLife{5};

// Saves the shared Config; a failure becomes "Could not save settings: {}".
void save_config_or_notify(AppState& app);

// Creates or deletes the task first; only when that worked is
// start_with_windows stored and saved. A failure of either becomes the
// notice ("Could not change start with Windows: {}", "Could not save
// settings: {}") and is returned with the notice's text.
[[nodiscard]] Status toggle_start_with_windows(AppState& app, bool on);

// Applies every persistent tweak that should be on and is not in place,
// undoes every one that should be off and is; the first error becomes the
// notice. Returns how many calls succeeded.
std::uint64_t reconcile_persistent(AppState& app);

// The actions below end with their success notice only when every step
// succeeded; otherwise with their own error notice where they have one,
// else with the first failure in the order the steps ran.

// While a game runs, the two below end its session through the watcher: their
// notice waits in pending_notice for the watcher's answer to their recheck
// (frame_logic sets it), a failure of that undo being the notice unless one
// of their own steps failed first.

// "Restore all" (footer and tray): preset "none", no overrides, every
// journaled tweak and per-game change undone.
void restore_all_action(AppState& app);

// The "Game optimization" switch; `was_on` is what the card showed.
void master_switch_action(AppState& app, bool was_on);

// The first-run card's "Optimize".
void first_run_action(AppState& app);

// An answer to the new-app prompt for the executable key `key`.
void new_app_answer_action(AppState& app, std::string_view key, bool is_game);

// A preset other than the current one was picked.
void preset_action(AppState& app, std::string_view preset_id);

// The "All settings" header was clicked while it showed `shown_open`.
void all_settings_action(AppState& app, bool shown_open);

// One tweak's state from the cache, rebuilt when unset or older than 5 s.
TweakState cached_tweak_state(AppState& app, std::string_view id);

// The override a switch stores: none when the new value is what the preset
// chooses, else the value.
void set_switch_override(Config& config, const Tweak& tweak, bool on);

// A tweak card's switch changed to `on`.
void tweak_switch_action(AppState& app, const Tweak& tweak, bool on);

// Undoes the per-game entries of one tweak, newest first, keeping the
// failed ones in their order, and always saves the store. Returns the
// failure texts. The caller holds the per-game lock.
std::vector<std::string> undo_per_game_tweak(PerGame& store, SystemOps& ops, std::string_view tweak);

// Opens `url` when it starts with "https://"; anything else is ignored. A
// failure to open becomes "Could not open the link: {}".
void open_https_url(AppState& app, std::string_view url);

// The settings popup's window options and the theme: one key changed and saved.
void set_close_to_tray(AppState& app, bool on);
void set_always_on_top(AppState& app, bool on);
void store_theme(AppState& app, std::string_view theme);

}  // namespace vorflux

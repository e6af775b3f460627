#pragma once
// The application object: everything the window's frames work on. It lives
// on the user-interface thread only; the records it shares with the
// background threads are reached through their locks.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "catalog/records.hpp"
#include "engine/config.hpp"
#include "engine/engine.hpp"
#include "games/game_db.hpp"
#include "pergame/per_game.hpp"
#include "state/tray_command.hpp"
#include "storage/store.hpp"
#include "toolkit/context.hpp"
#include "util/result.hpp"
#include "util/shared.hpp"
#include "watcher/runtime_state.hpp"

namespace vorflux {

using AppClock = std::chrono::steady_clock;

// The timed message at the bottom of the window. Setting one replaces the
// previous one whole.
struct Notice {
  std::string text;
  bool ok = false;  // success; false: an error
  AppClock::time_point at;
  // Set while the window was hidden: its time starts when the window is
  // next shown, so that it is seen at all.
  bool waiting = false;
};

// The notice of an action that ended a running session: that session is
// undone by the watcher on the action's recheck, so the notice waits for
// the watcher to have handled it. frame_logic sets it then.
struct PendingNotice {
  std::uint64_t rechecks = 0;  // answered once the watcher has handled this many
  std::optional<std::string> failure;       // the action's own first failure
  std::optional<std::string> undo_failure;  // the first of the watcher's undo, with its prefix
  std::string success;
  std::string undo_prefix;  // put before an undo failure of the watcher's
};

// Every tweak's state as last read from the system; `built` unset means
// the next lookup rebuilds it.
struct StatusCache {
  std::map<std::string, TweakState> states;
  std::optional<AppClock::time_point> built;
};

// What the page's actions reach outside the program through, so that they
// run on the host against the fake machine: the clock, the start-with-
// Windows task and the link opener. Empty: the steady clock, and a task or
// link that fails.
struct AppSeams {
  std::function<AppClock::time_point()> now;
  std::function<Status(bool on)> set_start_with_windows;
  std::function<Status(std::string_view url)> open_link;  // an https:// link, unelevated
};

struct AppState {
  toolkit::TextureHandle logo;
  toolkit::TextureHandle mint;
  WatcherSender watcher_commands;
  TrayReceiver tray_commands;
  Engine engine;
  KnownGamesFile known_games;
  std::filesystem::path data_folder;
  std::optional<Notice> notice;
  std::optional<PendingNotice> pending_notice;
  std::uint64_t rechecks_sent = 0;  // that the watcher's channel took
  StatusCache status_cache;
  std::optional<AppClock::time_point> optimization_toggled_at;
  SharedRef<Config> config;
  SharedRef<RuntimeState> runtime_state;
  SharedRef<PerGame> per_game;
  std::map<std::string, toolkit::TextureHandle> icon_textures;  // by executable path
  std::set<std::string> expanded_tweaks;
  TrayWindowCell tray_window_cell = std::make_shared<std::atomic<std::uintptr_t>>(0);
  std::uint64_t last_revision = 0;
  bool quitting = false;
  bool window_visible = true;  // as the current frame began
  bool first_run_start_with_windows = true;
  std::uint8_t tray_game_shown = 2;  // 0 no game, 1 a game runs, 2 nothing told yet
  AppSeams seams;
  // Undo-record files set aside at start (see AppInputs).
  UnusableStoreFiles unusable_undo_files;
};

inline AppClock::time_point app_now(const AppState& app) {
  return app.seams.now ? app.seams.now() : AppClock::now();
}

inline void set_notice(AppState& app, std::string text, bool ok, AppClock::time_point now) {
  app.notice = Notice{std::move(text), ok, now, !app.window_visible};
}

// Sends recheck to the watcher and counts it; a watcher that is gone is ignored.
inline void send_recheck(AppState& app) {
  if (app.watcher_commands.send(WatcherCommand::recheck)) ++app.rechecks_sent;
}

}  // namespace vorflux

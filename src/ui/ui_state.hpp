#pragma once
// What the page's actions work on: the shared records, the engine, the
// one notice, the status cache and the few values the page keeps between
// frames. The application object holds one of these; the tests build one
// over FakeOps and a temporary folder.
//
// Seams: the start-with-Windows task, the link opener and the clock are
// functions, so every action runs on the host; `recheck` goes out on the
// watcher channel, whose receiving end a test can hold.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "catalog/records.hpp"
#include "engine/config.hpp"
#include "games/game_db.hpp"
#include "engine/engine.hpp"
#include "pergame/per_game.hpp"
#include "toolkit/context.hpp"
#include "util/result.hpp"
#include "util/shared.hpp"
#include "watcher/runtime_state.hpp"

namespace vorflux {

using UiClock = std::chrono::steady_clock;

// The timed message at the bottom of the window. Setting it replaces it whole.
struct Notice {
  std::string text;
  bool ok = false;
  UiClock::time_point at;
};

// Every tweak's state, read live at most once per 5 seconds.
struct StatusCache {
  std::map<std::string, TweakState, std::less<>> states;
  std::optional<UiClock::time_point> built_at;
};
inline constexpr std::chrono::seconds kStatusCacheLife{5};

struct UiSeams {
  // Creates (on) or deletes (off) the start-with-Windows task.
  std::function<Status(bool on)> set_start_with_windows;
  // Opens an https:// link in the browser, unelevated.
  std::function<Status(std::string_view url)> open_link;
  std::function<UiClock::time_point()> now;
};

struct UiState {
  SharedRef<Config> config;
  SharedRef<RuntimeState> runtime_state;
  SharedRef<PerGame> per_game;
  Engine engine;
  std::filesystem::path data_folder;
  WatcherSender watcher_commands;
  UiSeams seams;

  std::optional<Notice> notice;
  StatusCache status_cache;
  std::optional<UiClock::time_point> optimization_toggled_at;
  bool first_run_start_with_windows = true;
  std::set<std::string, std::less<>> expanded_tweaks;
  KnownGamesFile known_games;  // genre tips of the home page
  std::map<std::string, toolkit::TextureHandle> icon_textures;  // by executable path

  UiClock::time_point now() const { return seams.now ? seams.now() : UiClock::now(); }
  void set_notice(std::string text, bool ok) { notice = Notice{std::move(text), ok, now()}; }
  // A failed send (the watcher is gone) is dropped.
  void recheck() const { (void)watcher_commands.send(WatcherCommand::recheck); }
};

}  // namespace vorflux

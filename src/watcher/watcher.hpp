#pragma once
// The watcher thread drives every play session: crash recovery at start,
// then a pass every 2 seconds: without a game it classifies the foreground
// application, with one it checks that the game lives, purges the standby
// list when the session asked for it and publishes live FPS. A recheck ends
// the session and judges its game again at once while it runs. Other threads
// reach it only through its command channel and RuntimeState.
//
// The installed-game scan job runs once on its own thread and publishes the
// library games that classification matches install folders against.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "catalog/records.hpp"
#include "engine/config.hpp"
#include "frames/frame_capture.hpp"
#include "games/game_db.hpp"
#include "games/library/library.hpp"
#include "pergame/per_game.hpp"
#include "platform/system_ops.hpp"
#include "util/shared.hpp"
#include "watcher/runtime_state.hpp"

namespace vorflux {

inline constexpr std::chrono::milliseconds kWatcherPass{2000};  // longest wait for a command
inline constexpr std::chrono::seconds kVerdictQuiet{10};  // a judged process is not judged again sooner
inline constexpr std::chrono::seconds kPurgeInterval{300};  // between standby purges
inline constexpr std::uint32_t kGameIconEdge = 64;

// The watcher's clocks and its timed wait for a command; the tests give a
// scripted one so that whole sessions run without sleeping.
class WatcherClock {
 public:
  virtual ~WatcherClock() = default;
  virtual std::chrono::steady_clock::time_point now() = 0;
  virtual std::uint64_t unix_seconds() = 0;  // for the history's start times
  // Waits up to `limit` for a command.
  virtual Received<WatcherCommand> wait_command(WatcherReceiver& commands,
                                                std::chrono::milliseconds limit) = 0;
};

// The steady and system clocks and a real wait on the channel.
std::shared_ptr<WatcherClock> system_watcher_clock();

// What the thread is handed at start and owns until it ends.
struct WatcherInputs {
  WatcherReceiver commands;
  std::vector<PresetDef> presets;  // held, not read
  std::vector<Tweak> tweaks;       // given to apply_session_tweaks
  KnownGamesFile known_games;      // its game list is given to classify_process
  std::filesystem::path data_dir;
  std::shared_ptr<SystemOps> ops;
  std::shared_ptr<const GenreDb> genres;
  SharedRef<Config> config;
  SharedRef<RuntimeState> state;
  SharedRef<PerGame> per_game;
  RepaintCallback repaint;
  // Starts the FPS capture of a game (trace_frame_capture() on Windows).
  // None: no capture, so no live FPS and no history.
  std::shared_ptr<FrameCaptureBackend> capture;
  // None: system_watcher_clock().
  std::shared_ptr<WatcherClock> clock;
};

// The body of the thread "watcher": returns after shutdown or when every
// sender of the channel is gone, having ended a running session.
void watcher_main(WatcherInputs inputs);

// The library scan that the job runs.
using InstalledGamesScan = std::function<std::vector<LibraryGame>()>;

// The body of the installed-game scan thread: scans without any lock, then
// publishes installed_games, steps revision and asks for one repaint.
void scan_installed_games_job(SharedRef<RuntimeState> state, RepaintCallback window_repaint_request);
void scan_installed_games_job(SharedRef<RuntimeState> state, RepaintCallback window_repaint_request,
                              const InstalledGamesScan& scan);

}  // namespace vorflux

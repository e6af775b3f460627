#pragma once
// The status record that the watcher and the installed-game scan write and
// the window reads every frame, the watcher's command channel and the
// repaint callback through which background threads wake the window.
//
// Locking: RuntimeState, Config and PerGame each sit behind their own mutex
// (Shared<T>). Where two are held at once, Config is locked before
// RuntimeState (only the watcher does this, while it classifies); the
// window never holds Config while waiting for RuntimeState.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalog/records.hpp"
#include "frames/frame_stats.hpp"
#include "games/classify.hpp"
#include "games/library/library.hpp"
#include "pergame/session.hpp"
#include "platform/system_ops.hpp"
#include "util/channel.hpp"
#include "util/shared.hpp"
#include "watcher/history.hpp"

namespace vorflux {

// One byte on the watcher's channel. A closed channel (every sender gone)
// counts as shutdown.
enum class WatcherCommand : std::uint8_t {
  recheck = 0,   // a saved change may matter to detection or tweaks; answered in RuntimeState
  shutdown = 1,  // the program ends
};

using WatcherSender = Sender<WatcherCommand>;
using WatcherReceiver = Receiver<WatcherCommand>;
inline std::pair<WatcherSender, WatcherReceiver> make_watcher_channel() {
  return make_channel<WatcherCommand>();
}

// Asks the window to draw a new frame soon. Callable from any thread, any
// number of times; returns at once. Empty: nobody to wake.
using RepaintCallback = std::function<void()>;

// The game whose session runs.
struct RunningGame {
  std::optional<FpsSnapshot> fps;           // absent while no capture runs
  std::optional<HistorySummary> comparison;  // earlier sessions, computed at start
  std::string name;
  std::string exe_path;  // as foreground_app reported it
  DetectedBy detected_by = DetectedBy::known_game;
  std::optional<Genre> genre;
  std::vector<Optimization> optimizations;  // copy of the session's list
  std::optional<IconImage> icon;            // 64 pixels
  std::chrono::steady_clock::time_point started;
  std::uint32_t standby_purges = 0;  // successful purges in this session
};

// An application that draws with a 3-D library in a large window and that
// nothing else recognised: offered to the user as a game.
struct NewAppCandidate {
  std::string name;
  std::string exe_path;
  DetectedBy detected_by = DetectedBy::large_3d_window;
  std::optional<Genre> genre;
  bool operator==(const NewAppCandidate&) const = default;
};

// The watcher's answers to recheck: how many it has handled, each counted
// in one step with the end of the session it ended, whose undo failures go
// to `messages` as any others.
struct RecheckAnswers {
  std::uint64_t handled = 0;
  bool ended = false;  // the watcher has left: nothing more is answered
};

struct RuntimeState {
  std::optional<RunningGame> current_game;      // the watcher only
  std::optional<RecordedSession> last_session;  // the last measured session and its comparison
  std::vector<LibraryGame> installed_games;     // the installed-game scan, once
  std::vector<std::string> messages;            // failures waiting to be shown
  std::optional<NewAppCandidate> new_app;       // the window clears it when answered
  RecheckAnswers rechecks;
  // Stepped with every change the watcher or the scan makes; never reset.
  // The window's own clearing of new_app leaves it alone.
  std::uint64_t revision = 0;
};

}  // namespace vorflux

#pragma once
// Runs the watcher on the test's own thread against the fake machine, the
// synthetic frame capture and a scripted clock: whole play sessions without
// sleeping.
//
//   WatcherRig rig;
//   rig.ops->foreground = game_window();
//   rig.run({
//       [&] {},                                   // before pass 1
//       [&] { EXPECT_TRUE(rig.state_copy().current_game); rig.close(); },
//   });
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/config.hpp"
#include "support/temp_dir.hpp"
#include "frames/synthetic_capture.hpp"
#include "pergame/per_game.hpp"
#include "support/fake_ops.hpp"
#include "watcher/watcher.hpp"

namespace vorflux::testing {

// Each wait for a command first runs the next step of the script (the test
// acting between two passes); then a queued command or a closed channel is
// handed over, or else the whole wait elapses at once. A script that runs
// out reads as a closed channel and marks `overrun`.
class ScriptClock : public WatcherClock {
 public:
  static constexpr std::uint64_t kUnixStart = 1'700'000'000;
  using Time = std::chrono::steady_clock::time_point;

  const Time start{std::chrono::hours(1000)};
  Time t = start;
  std::vector<std::function<void()>> steps;
  std::size_t next = 0;
  bool overrun = false;
  std::vector<std::chrono::milliseconds> limits;  // every wait asked for

  void advance(std::chrono::steady_clock::duration d) { t += d; }
  std::chrono::seconds elapsed() const {
    return std::chrono::duration_cast<std::chrono::seconds>(t - start);
  }

  // Runs once, on the watcher's thread, at the next reading of the clock.
  std::function<void()> at_next_now;

  Time now() override {
    if (auto latch = std::exchange(at_next_now, nullptr)) latch();
    return t;
  }
  std::uint64_t unix_seconds() override {
    return kUnixStart + static_cast<std::uint64_t>(elapsed().count());
  }
  Received<WatcherCommand> wait_command(WatcherReceiver& commands,
                                        std::chrono::milliseconds limit) override {
    limits.push_back(limit);
    if (next >= steps.size()) {
      overrun = true;
      return {RecvStatus::closed, std::nullopt};
    }
    steps[next++]();
    Received<WatcherCommand> got = commands.try_recv();
    if (got.status == RecvStatus::timeout) advance(limit);
    return got;
  }
};

// What the window would see at each repaint.
struct RepaintSeen {
  std::uint64_t revision = 0;
  bool game = false;
  std::optional<std::chrono::seconds> game_started;  // since the clock's start
  bool new_app = false;
  std::size_t messages = 0;
};

inline Tweak session_tweak(std::string id, Action action, std::vector<Genre> genres = {}) {
  Tweak t;
  t.id = id;
  t.title = "Title of " + id;
  t.summary = "s";
  t.detail = "d";
  t.scope = Scope::session;
  t.presets = {"recommended"};
  t.genres = std::move(genres);
  t.actions = {std::move(action)};
  return t;
}

inline constexpr const char* kBestPerformanceMode = "ded574b5-45a0-4f42-8737-46345c09c238";

// Session tweaks of every undo shape the watcher meets: other processes
// (background priority), machine-wide values (power mode, mouse), the game
// process itself (priority) and the standby purge.
inline std::vector<Tweak> watcher_tweaks() {
  return {
      session_tweak("background_apps_lower",
                    action::BackgroundPriority{PriorityClass::below_normal, {"chrome.exe"}}),
      session_tweak("power_mode_best", action::PowerOverlay{kBestPerformanceMode}),
      session_tweak("shooter_mouse_accel_off", action::MouseAcceleration{false}, {Genre::shooter}),
      session_tweak("game_priority_above_normal", action::GamePriority{PriorityClass::above_normal}),
      session_tweak("standby_purge", action::StandbyPurge{2048}, {Genre::open_world}),
  };
}

// Odd process ids: no real Windows process ever has one, so nothing on the
// machine running the tests can be taken for them.
inline constexpr std::uint32_t kShooterPid = 4241;
inline constexpr std::uint32_t kOpenWorldPid = 4243;
inline constexpr std::uint32_t kChromePid = 777;
inline constexpr const char* kShooterPath = "C:\\Games\\Alpha\\Alpha.exe";
inline constexpr const char* kOpenWorldPath = "D:\\Games\\Land\\land.exe";

inline KnownGamesFile watcher_known_games() {
  KnownGamesFile k;
  k.game.push_back(KnownGame{"Alpha Strike", Genre::shooter, {"alpha.exe"}, std::nullopt, {}});
  k.game.push_back(KnownGame{"Open Land", Genre::open_world, {"land.exe"}, std::nullopt, {}});
  return k;
}

inline ForegroundApp window_of(std::string path, std::uint32_t pid, float coverage = 1.0f,
                               bool fullscreen = true) {
  return ForegroundApp{std::move(path), pid, coverage, fullscreen};
}

struct WatcherRig {
  TempDir dir{"watcher"};
  std::shared_ptr<FakeOps> ops = std::make_shared<FakeOps>();
  std::shared_ptr<SyntheticCapture> capture = std::make_shared<SyntheticCapture>();
  std::shared_ptr<ScriptClock> clock = std::make_shared<ScriptClock>();
  SharedRef<Config> config = make_shared_record<Config>(default_config());
  SharedRef<RuntimeState> state = make_shared_record<RuntimeState>();
  SharedRef<PerGame> per_game = make_shared_record<PerGame>();
  std::vector<Tweak> tweaks = watcher_tweaks();
  KnownGamesFile known = watcher_known_games();
  std::filesystem::path data_dir = dir.path();
  std::vector<RepaintSeen> repaints;
  std::optional<WatcherSender> sender;
  bool returned = false;

  WatcherRig() {
    ops->add_process(kChromePid, "chrome.exe");
    ops->add_process(kShooterPid, "Alpha.exe");
    ops->add_process(kOpenWorldPid, "land.exe");
    per_game->lock()->data_dir = dir.path();
  }

  void send(WatcherCommand c) { ASSERT_TRUE(sender->send(c)); }
  void close() { sender.reset(); }

  RuntimeState state_copy() { return *state->lock(); }
  std::vector<std::string> change_log() {
    auto held = ops->lock();
    std::vector<std::string> out;
    for (const auto& c : ops->changes) out.push_back(std::string(fake_op_name(c.op)) + " " + c.args);
    return out;
  }
  // The changes made from index `from` on.
  std::vector<std::string> changes_since(std::size_t from) {
    auto all = change_log();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
  }
  std::size_t change_count() { return change_log().size(); }

  // Runs watcher_main on this thread with the script; returns when it left.
  void run(std::vector<std::function<void()>> steps) {
    auto [tx, rx] = make_watcher_channel();
    sender = std::move(tx);
    clock->steps = std::move(steps);
    WatcherInputs in{std::move(rx),
                     {},
                     tweaks,
                     known,
                     data_dir,
                     ops,
                     std::make_shared<const GenreDb>(),
                     config,
                     state,
                     per_game,
                     [this] { on_repaint(); },
                     capture,
                     clock};
    watcher_main(std::move(in));
    returned = true;
    EXPECT_FALSE(clock->overrun) << "the script ran out before the watcher left";
    EXPECT_EQ(clock->next, clock->steps.size()) << "the watcher left before the script's end";
  }

  // 10 ms presents of `pid`, `count` of them, continuing from the last one.
  void present_frames(std::uint32_t pid, int count) {
    for (int i = 0; i < count; ++i) {
      capture->present(pid, next_stamp_);
      capture->now = next_stamp_;
      next_stamp_ += 100'000;  // 10 ms at 10 MHz
    }
  }

 private:
  void on_repaint() {
    // The watcher calls this with no lock held: taking the lock here must not block.
    auto s = state->lock();
    RepaintSeen seen;
    seen.revision = s->revision;
    seen.game = s->current_game.has_value();
    if (s->current_game)
      seen.game_started =
          std::chrono::duration_cast<std::chrono::seconds>(s->current_game->started - clock->start);
    seen.new_app = s->new_app.has_value();
    seen.messages = s->messages.size();
    repaints.push_back(seen);
  }

  std::int64_t next_stamp_ = 1'000'000'000;
};

}  // namespace vorflux::testing

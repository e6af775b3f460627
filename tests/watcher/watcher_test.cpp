// The watcher against the fake machine, the synthetic capture and a scripted
// clock: crash recovery, whole play sessions, the 10-second rule, recheck,
// standby purges and the ways a session ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "engine/undo_store.hpp"
#include "watcher/history.hpp"
#include "watcher/watcher_rig.hpp"

namespace vorflux {
namespace {

using namespace std::chrono_literals;
using testing::FakeOp;
using testing::kChromePid;
using testing::kOpenWorldPath;
using testing::kOpenWorldPid;
using testing::kShooterPath;
using testing::kShooterPid;
using testing::window_of;
using testing::WatcherRig;
namespace fs = std::filesystem;

// The power mode the fake machine starts from: the tests expect each undo of power_mode_best to
// bring it back.
constexpr const char* kNoMode = "00000000-0000-0000-0000-000000000000";
constexpr const char* kBestMode = testing::kBestPerformanceMode;
using Lines = std::vector<std::string>;

// Keeps the order of the list and also includes optimizations marked as skipped, so a test that
// cares about skipping checks that field separately.
std::vector<std::string> ids(const std::vector<Optimization>& list) {
  std::vector<std::string> out;
  for (const auto& o : list) out.push_back(o.id);
  return out;
}

// A past session for history.json. The executable, length and the two frame-rate figures vary
// between calls; the rest is filler shared by all of them.
Record earlier(std::string exe, double minutes, double avg, double low1) {
  return Record{std::move(exe), "Alpha Strike", 1'600'000'000, minutes, 6000, avg, low1, low1 / 2, 3};
}

// ---- Crash recovery ----

struct RecoveryCase {
  // Becomes the suffix of the test's name, so it must be unique in the suite and made of letters,
  // digits and underscores.
  const char* name;
  std::optional<std::vector<Entry>> session;  // session.json before the start; none: no file
  // Makes both undo operations fail, so no entry of the leftover list can be taken back.
  bool undo_fails;
  Lines messages;
  Lines changes;
  // Whether session.json must still exist after recovery. It stays while an entry has not been
  // undone, so that a later start can try again.
  bool file_left;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RecoveryCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const RecoveryCase& c, std::ostream* os) { *os << c.name; }

class WatcherRecovery : public ::testing::TestWithParam<RecoveryCase> {};

// Listed in the order the tweaks were applied, oldest first. Recovery works from the back, so the
// expected changes and messages name the mouse before the power mode.
const std::vector<Entry> kLeftover = {
    {"power_mode_best", prior::Overlay{kNoMode}},
    {"shooter_mouse_accel_off", prior::Mouse{{6, 10, 1}}},
};

TEST_P(WatcherRecovery, UndoesWhatACrashLeftBeforeTheLoop) {
  const RecoveryCase& c = GetParam();
  WatcherRig rig;
  // The machine as the crash left it, with both tweaks still in force. These values differ from
  // the prior ones in kLeftover, so an undo that did nothing would show.
  rig.ops->mode = kBestMode;
  rig.ops->mouse = {0, 0, 0};
  if (c.session) {
    ASSERT_TRUE(save_session(rig.dir.path(), *c.session));
  }
  if (c.undo_fails) {
    rig.ops->fail(FakeOp::set_power_mode, "set power mode failed (5)");
    rig.ops->fail(FakeOp::set_mouse_params, "cannot set mouse: Access is denied.");
  }
  // The only step runs inside the first wait, which comes after recovery and before any pass.
  // Closing the channel at its end makes the watcher leave without looking at the foreground
  // window.
  rig.run({[&] {
    const RuntimeState s = rig.state_copy();
    EXPECT_EQ(s.messages, c.messages);
    EXPECT_EQ(s.revision, 1u);  // once, also when there was nothing to restore
    ASSERT_EQ(rig.repaints.size(), 1u);
    EXPECT_EQ(rig.repaints[0].revision, 1u);
    EXPECT_EQ(rig.change_log(), c.changes);  // newest first
    EXPECT_EQ(fs::exists(rig.dir / "session.json"), c.file_left);
    if (c.file_left) {
      // An undo that fails must not lose or reorder entries: the file still holds the same list
      // that was saved before the start.
      EXPECT_EQ(load_session(rig.dir.path(), rig.tweaks), c.session);
    }
    EXPECT_EQ(rig.ops->call_count(FakeOp::foreground_app), 0);  // before the first pass
    rig.close();
  }});
}

// The first two cases tell a missing file from an empty list, and both must end with no message,
// no change and no file. In the last case each failure gives its own message, newest entry first,
// and nothing reaches the change log because a failed operation changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, WatcherRecovery,
    ::testing::Values(
        RecoveryCase{"no_file", std::nullopt, false, {}, {}, false},
        RecoveryCase{"empty_list", std::vector<Entry>{}, false, {}, {}, false},
        RecoveryCase{"undone",
                     kLeftover,
                     false,
                     {},
                     {"set_mouse_params 6,10,1", std::string("set_power_mode ") + kNoMode},
                     false},
        RecoveryCase{"cannot_undo",
                     kLeftover,
                     true,
                     {"Could not restore after last crash: shooter_mouse_accel_off: cannot set mouse: "
                      "Access is denied.",
                      "Could not restore after last crash: power_mode_best: set power mode failed (5)"},
                     {},
                     true}),
    [](const auto& info) { return std::string(info.param.name); });

// A session.json that does not read held undo records that are now lost:
// it is set aside, and the user is told under which name.
TEST(Watcher, RecoveryReportsASetAsideSessionFile) {
  WatcherRig rig;
  testing::put_file(rig.dir / "session.json", "[{\"tweak\": ");
  rig.run({[&] {
    const RuntimeState s = rig.state_copy();
    std::string aside;
    for (const auto& e : fs::directory_iterator(rig.dir.path()))
      if (e.path().filename().string().starts_with("session.json.corrupt-")) aside = e.path().filename().string();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(s.messages, (Lines{"Could not restore after last crash: session.json could not be read and was "
                                 "set aside as " + aside}));
    EXPECT_EQ(s.revision, 1u);
    EXPECT_TRUE(rig.change_log().empty());
    rig.close();
  }});
}

// ---- One whole session ----

TEST(Watcher, WholeSessionFromForegroundToExit) {
  WatcherRig rig;
  // Chosen so that the expected comparison of 100, 50 and 2 shows which records count. The other
  // executable and the half-minute session are left out, which leaves (90 + 110) / 2 = 100 and (40
  // + 60) / 2 = 50 over two sessions. Weighting by minutes would give 98 instead of 100.
  const std::vector<Record> history = {earlier("alpha.exe", 30, 90, 40), earlier("other.exe", 30, 10, 5),
                                       earlier("alpha.exe", 0.5, 1, 1), earlier("alpha.exe", 20, 110, 60)};
  testing::put_file(rig.dir / "history.json", history_json(history));
  const HistorySummary comparison{100, 50, 2};
  const IconImage icon{std::vector<std::uint8_t>(64 * 64 * 4, 0x7f), 64};
  rig.ops->icons[kShooterPath] = icon;
  rig.ops->foreground = window_of(kShooterPath, kShooterPid);
  // The order of watcher_tweaks(). The standby purge is missing because it is limited to
  // open-world games and this one is a shooter.
  const Lines applied = {"set_priority 777|below_normal", std::string("set_power_mode ") + kBestMode,
                         "set_mouse_params 0,0,0", "set_priority 4241|above_normal"};
  // These three carry counts from one step to the next, so that a later step can check just what
  // the pass in between did.
  int foreground_queries = 0;
  int liveness_checks = 0;
  std::size_t mark = 0;

  // Each step runs at the start of a wait and the pass follows once the 2 seconds have elapsed.
  // The steps therefore run at 0, 2, 4 and 6 s and see the results of the passes at 2, 4 and 6 s;
  // the last one ends the script by closing the channel.
  rig.run({
      [&] {},  // pass 1: the game is in the foreground
      [&] {
        const RuntimeState s = rig.state_copy();
        ASSERT_TRUE(s.current_game);
        const RunningGame& g = *s.current_game;
        EXPECT_EQ(g.name, "Alpha Strike");
        EXPECT_EQ(g.exe_path, kShooterPath);
        EXPECT_EQ(g.detected_by, DetectedBy::known_game);
        EXPECT_EQ(g.genre, Genre::shooter);
        EXPECT_EQ(ids(g.optimizations), (Lines{"background_apps_lower", "power_mode_best",
                                               "shooter_mouse_accel_off", "game_priority_above_normal"}));
        for (const auto& o : g.optimizations) EXPECT_EQ(o.skipped, std::nullopt) << o.id;
        EXPECT_EQ(g.icon, icon);
        EXPECT_EQ(g.started, rig.clock->start + 2s);  // the first pass, after its wait
        EXPECT_EQ(g.standby_purges, 0u);
        ASSERT_TRUE(g.fps);  // the capture runs, nothing counted yet
        EXPECT_EQ(g.fps->frames, 0u);
        EXPECT_EQ(g.comparison, comparison);
        EXPECT_EQ(rig.change_log(), applied);
        // One undo entry for each applied tweak, already on disk while the session runs, so that a
        // crash from here on could be recovered.
        EXPECT_EQ(load_session(rig.dir.path(), rig.tweaks)->size(), 4u);
        EXPECT_EQ(rig.capture->starts, 1);

        // A frame time needs two presents, so 701 presents give 700 frame times of 10 ms: 7000 ms
        // in all, at 100 frames per second.
        rig.present_frames(kShooterPid, 701);
        // Another window comes to the front: the session goes on.
        rig.ops->foreground = window_of("C:\\Windows\\notepad.exe", 4245, 0.4f, false);
        foreground_queries = rig.ops->call_count(FakeOp::foreground_app);
        liveness_checks = rig.ops->call_count(FakeOp::process_alive);
      },
      [&] {
        const RuntimeState s = rig.state_copy();
        ASSERT_TRUE(s.current_game);
        ASSERT_TRUE(s.current_game->fps);
        EXPECT_EQ(s.current_game->fps->frames, 700u);
        EXPECT_DOUBLE_EQ(s.current_game->fps->avg_fps, 100.0);
        EXPECT_NEAR(s.current_game->fps->fps_now, 100.0, 1e-9);
        // While a session runs, a pass does not ask for the foreground window. It checks once
        // whether the game's process is alive, which is why notepad in front does not end the
        // session.
        EXPECT_EQ(rig.ops->call_count(FakeOp::foreground_app), foreground_queries);
        EXPECT_EQ(rig.ops->call_count(FakeOp::process_alive), liveness_checks + 1);

        rig.ops->process(kShooterPid).alive = false;  // the game ends
        // Taken after the tweaks were applied, so that changes_since(mark) returns the undo
        // operations alone.
        mark = rig.change_count();
      },
      [&] {
        const RuntimeState s = rig.state_copy();
        EXPECT_FALSE(s.current_game);
        EXPECT_TRUE(s.messages.empty());
        ASSERT_TRUE(s.last_session);
        const Record& r = s.last_session->record;
        EXPECT_EQ(r.exe, "alpha.exe");
        EXPECT_EQ(r.name, "Alpha Strike");
        EXPECT_EQ(r.frames, 700u);
        // The length comes from the counted frame times, 700 times 10 ms, and not from the 4
        // seconds the scripted clock moved between start and end.
        EXPECT_DOUBLE_EQ(r.minutes, 7000.0 / 60000.0);
        EXPECT_DOUBLE_EQ(r.avg_fps, 100.0);
        EXPECT_EQ(r.optimizations, 4u);
        // recorded at 6 s for a session that started at 2 s
        EXPECT_EQ(r.started, testing::ScriptClock::kUnixStart + 2);
        // The summary leaves out the session that just ended, although its record is already in
        // the file: four earlier records plus this one make five.
        EXPECT_EQ(s.last_session->summary, comparison);          // the sessions before it
        EXPECT_EQ(load_history(rig.dir.path())->size(), 5u);
        // Undone newest first; the exited game's own priority needs no undo.
        EXPECT_EQ(rig.changes_since(mark),
                  (Lines{"set_mouse_params 6,10,1", std::string("set_power_mode ") + kNoMode,
                         "set_priority 777|normal"}));
        EXPECT_FALSE(fs::exists(rig.dir / "session.json"));
        EXPECT_EQ(rig.capture->joins_ended, 1);
        // The record is published while the game is still shown, then the game goes.
        ASSERT_GE(rig.repaints.size(), 2u);
        // Looks at the last two repaints only, so further repaints earlier in the session do not
        // disturb the check.
        EXPECT_TRUE(rig.repaints[rig.repaints.size() - 2].game);
        EXPECT_FALSE(rig.repaints.back().game);
        rig.close();
      },
  });
  // One wait for each of the four steps, each asking for the full 2 seconds. The scripted clock
  // does not sleep, so this is where the polling interval is checked.
  EXPECT_EQ(rig.clock->limits, std::vector<std::chrono::milliseconds>(4, 2000ms));
}

// ---- How a session ends ----

enum class Ending { game_exits, recheck, shutdown, channel_closed };

class WatcherEnding : public ::testing::TestWithParam<Ending> {};

// Every ending records the session and undoes its tweaks the same way; the
// game's exit and a recheck show the undo failures (at shutdown nobody would
// see them).
TEST_P(WatcherEnding, RecordsThenUndoes) {
  const Ending ending = GetParam();
  WatcherRig rig;
  rig.ops->foreground = window_of(kShooterPath, kShooterPid);
  rig.ops->fail(FakeOp::set_power_mode, "set power mode failed (5)", 1);  // the undo fails
  std::size_t mark = 0;
  std::uint64_t revision = 0;
  std::vector<std::function<void()>> steps = {
      [&] {},
      [&] { rig.present_frames(kShooterPid, 701); },
      [&] {
        mark = rig.change_count();
        revision = rig.state_copy().revision;
        switch (ending) {
          case Ending::game_exits: rig.ops->process(kShooterPid).alive = false; break;
          case Ending::recheck:
            // The game still runs: judged again, it gets no new session.
            rig.config->lock()->not_games.insert("alpha.exe");
            rig.send(WatcherCommand::recheck);
            break;
          case Ending::shutdown: rig.send(WatcherCommand::shutdown); break;
          case Ending::channel_closed: rig.close(); break;
        }
      },
  };
  if (ending == Ending::game_exits || ending == Ending::recheck) steps.push_back([&] { rig.close(); });
  rig.run(std::move(steps));

  const RuntimeState s = rig.state_copy();
  EXPECT_FALSE(s.current_game);
  ASSERT_TRUE(s.last_session);
  EXPECT_EQ(s.last_session->record.frames, 700u);
  EXPECT_GT(s.revision, revision);
  EXPECT_FALSE(rig.repaints.back().game);
  EXPECT_EQ(rig.capture->joins_ended, 1);
  EXPECT_EQ(rig.capture->joins_let_go, 0);
  // The failed entry stays for the next attempt.
  EXPECT_EQ(load_session(rig.dir.path(), rig.tweaks),
            (std::vector<Entry>{{"power_mode_best", prior::Overlay{kNoMode}}}));
  // A recheck shows its failures as a game exit does, with its answer; the
  // window shows them or keeps them for the notice of the action that sent it.
  const Lines failure{"power_mode_best: set power mode failed (5)"};
  EXPECT_EQ(s.messages, ending == Ending::game_exits || ending == Ending::recheck ? failure : Lines{});
  EXPECT_EQ(s.rechecks.handled, ending == Ending::recheck ? 1u : 0u);
  EXPECT_TRUE(s.rechecks.ended);  // the watcher has left: nothing more is answered
  if (ending == Ending::game_exits) {
    EXPECT_EQ(rig.changes_since(mark), (Lines{"set_mouse_params 6,10,1", "set_priority 777|normal"}));
  } else {
    EXPECT_EQ(rig.changes_since(mark), (Lines{"set_priority 4241|normal", "set_mouse_params 6,10,1",
                                              "set_priority 777|normal"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, WatcherEnding,
                         ::testing::Values(Ending::game_exits, Ending::recheck, Ending::shutdown,
                                           Ending::channel_closed),
                         [](const auto& info) {
                           // The names end up in the test names. The return after the switch gives
                           // the lambda a value on every path, since an enum variable can hold a
                           // value without an enumerator.
                           switch (info.param) {
                             case Ending::game_exits: return "game_exits";
                             case Ending::recheck: return "recheck";
                             case Ending::shutdown: return "shutdown";
                             case Ending::channel_closed: return "channel_closed";
                           }
                           return "?";
                         });

TEST(Watcher, RecheckWithTheGameInFrontStartsANewSessionAtOnce) {
  WatcherRig rig;
  rig.ops->foreground = window_of(kShooterPath, kShooterPid);
  rig.ops->fail(FakeOp::set_power_mode, "set power mode failed (5)", 1, 1);  // first undo fails
  std::size_t repaints_before = 0;
  rig.run({
      [&] {},
      [&] {
        repaints_before = rig.repaints.size();
        rig.clock->advance(5s);
        rig.send(WatcherCommand::recheck);
      },
      [&] {
        const RuntimeState s = rig.state_copy();
        ASSERT_TRUE(s.current_game);
        // answered with the failure, not dropped
        EXPECT_EQ(s.messages, Lines{"power_mode_best: set power mode failed (5)"});
        EXPECT_EQ(s.rechecks.handled, 1u);
        // started again without waiting: at 7 s, not 9 s
        EXPECT_EQ(s.current_game->started, rig.clock->start + 7s);
        // The game stayed shown throughout.
        ASSERT_GT(rig.repaints.size(), repaints_before);
        for (std::size_t i = repaints_before; i < rig.repaints.size(); ++i) EXPECT_TRUE(rig.repaints[i].game);
        // The entry left by the failed undo begins the new session's list.
        auto entries = load_session(rig.dir.path(), rig.tweaks);
        ASSERT_TRUE(entries);
        ASSERT_EQ(entries->size(), 5u);
        EXPECT_EQ(entries->front(), (Entry{"power_mode_best", prior::Overlay{kNoMode}}));
        rig.close();
      },
  });
  // The second session's end undid both power-mode entries, the older last.
  EXPECT_EQ(rig.ops->mode, kNoMode);
  EXPECT_FALSE(fs::exists(rig.dir / "session.json"));
}

// A recheck comes from a change made in Vorflux's own window, which is then
// in front: a session's game that still runs is judged again at once with
// the new settings, and stays shown while it is a game; only a game that has
// ended lets the foreground be classified.
struct RecheckCase {
  const char* name;
  std::function<void(WatcherRig&)> change;  // the saved change, before the recheck
  bool game_ends;
  std::optional<std::string> game;  // the name shown after the recheck
  std::optional<Genre> genre;
  Lines optimizations;
  bool foreground_asked;  // the recheck's pass asked for the foreground
};

void PrintTo(const RecheckCase& c, std::ostream* os) { *os << c.name; }

class WatcherRecheck : public ::testing::TestWithParam<RecheckCase> {};

constexpr std::uint32_t kVorfluxPid = 4251;
const Lines kShooterTweaks{"background_apps_lower", "power_mode_best", "shooter_mouse_accel_off",
                           "game_priority_above_normal"};

const RecheckCase kRecheckCases[] = {
    {"same_settings", [](WatcherRig&) {}, false, "Alpha Strike", Genre::shooter, kShooterTweaks, false},
    {"new_game_type", [](WatcherRig& r) { r.config->lock()->user_genres["alpha.exe"] = Genre::open_world; },
     false, "Alpha Strike", Genre::open_world,
     Lines{"background_apps_lower", "power_mode_best", "game_priority_above_normal", "standby_purge"}, false},
    {"not_a_game", [](WatcherRig& r) { r.config->lock()->not_games.insert("alpha.exe"); }, false,
     std::nullopt, std::nullopt, Lines{}, false},
    {"paused", [](WatcherRig& r) { r.config->lock()->paused = true; }, false, "Alpha Strike", Genre::shooter,
     Lines{}, false},
    {"game_ended", [](WatcherRig& r) { r.ops->process(kShooterPid).alive = false; }, true, std::nullopt,
     std::nullopt, Lines{}, true},
};

TEST_P(WatcherRecheck, JudgesTheSessionGameAgainWhileItRuns) {
  const RecheckCase& c = GetParam();
  WatcherRig rig;
  rig.ops->add_process(kVorfluxPid, "vorflux.exe");
  rig.ops->foreground = window_of(kShooterPath, kShooterPid);
  std::size_t repaints_before = 0;
  int foreground_asks = 0;
  rig.run({
      [&] {},
      [&] {
        ASSERT_TRUE(rig.state_copy().current_game);
        // The user changes a setting in Vorflux's window.
        rig.ops->foreground = window_of("C:\\Program Files\\Vorflux\\vorflux.exe", kVorfluxPid, 0.3f, false);
        c.change(rig);
        repaints_before = rig.repaints.size();
        foreground_asks = rig.ops->call_count(FakeOp::foreground_app);
        rig.clock->advance(5s);
        rig.send(WatcherCommand::recheck);
      },
      [&] {
        const RuntimeState s = rig.state_copy();
        EXPECT_EQ(s.rechecks.handled, 1u);
        EXPECT_TRUE(s.messages.empty());
        EXPECT_EQ(rig.ops->call_count(FakeOp::foreground_app) > foreground_asks, c.foreground_asked);
        ASSERT_EQ(s.current_game.has_value(), c.game.has_value());
        // Vorflux in front is never taken for a new app.
        EXPECT_FALSE(s.new_app);
        if (c.game) {
          EXPECT_EQ(s.current_game->name, *c.game);
          EXPECT_EQ(s.current_game->genre, c.genre);
          EXPECT_EQ(ids(s.current_game->optimizations), c.optimizations);
          EXPECT_EQ(s.current_game->started, rig.clock->start + 7s);  // at once
          for (std::size_t i = repaints_before; i < rig.repaints.size(); ++i) EXPECT_TRUE(rig.repaints[i].game);
        } else {
          EXPECT_FALSE(rig.repaints.back().game);
        }
        // Undone, and nothing applied again without a session that applies it.
        EXPECT_EQ(fs::exists(rig.dir / "session.json"), !c.optimizations.empty());
        EXPECT_EQ(rig.ops->mode, c.optimizations.empty() ? kNoMode : kBestMode);
        rig.close();
      },
  });
}

INSTANTIATE_TEST_SUITE_P(Changes, WatcherRecheck, ::testing::ValuesIn(kRecheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A game that has ended lets the foreground be classified at once: a game
// there starts its session straight away.
TEST(Watcher, RecheckAfterTheGameEndedClassifiesTheForeground) {
  WatcherRig rig;
  rig.ops->foreground = window_of(kShooterPath, kShooterPid);
  rig.run({
      [&] {},
      [&] {
        rig.ops->process(kShooterPid).alive = false;
        rig.ops->foreground = window_of(kOpenWorldPath, kOpenWorldPid);
        rig.send(WatcherCommand::recheck);
      },
      [&] {
        const RuntimeState s = rig.state_copy();
        ASSERT_TRUE(s.current_game);
        EXPECT_EQ(s.current_game->name, "Open Land");
        EXPECT_EQ(s.current_game->started, rig.clock->start + 2s);
        rig.close();
      },
  });
}

// A pause that comes after the watcher copied Config but before it took the
// per-game lock: the session starts with nothing applied. The first reading
// of the clock in a game's pass is the session's start, taken between the two.
TEST(Watcher, PauseBetweenTheConfigCopyAndThePerGameLockIsSeen) {
  WatcherRig rig;
  rig.ops->foreground = window_of(kShooterPath, kShooterPid);
  bool paused_in_between = false;
  rig.run({
      [&] {
        rig.clock->at_next_now = [&] {
          // What the master switch does, with no watcher lock held here.
          rig.config->lock()->paused = true;
          auto store = rig.per_game->lock();
          EXPECT_TRUE(restore_per_game(*store, *rig.ops).empty());
          paused_in_between = true;
        };
      },
      [&] {
        EXPECT_TRUE(paused_in_between);
        const RuntimeState s = rig.state_copy();
        ASSERT_TRUE(s.current_game);
        EXPECT_TRUE(s.current_game->optimizations.empty());
        EXPECT_TRUE(rig.change_log().empty());
        EXPECT_FALSE(fs::exists(rig.dir / "session.json"));
        rig.close();
      },
  });
}

// ---- Classification passes ----

TEST(Watcher, JudgedProcessWaitsTenSecondsUnlessRechecked) {
  WatcherRig rig;
  // A large window that draws without a 3-D library: not a game, after the probe.
  rig.ops->add_process(101, "viewer.exe");
  rig.ops->add_process(103, "player.exe");
  rig.ops->foreground = window_of("C:\\Tools\\viewer.exe", 101, 0.9f, false);
  // The 3-D probe is part of judging a large unknown window, so its call count tells how often the
  // process was judged.
  auto probes = [&] { return rig.ops->call_count(FakeOp::uses_3d_api); };
  std::uint64_t revision = 0;
  std::size_t repaints = 0;

  // Judged by the first pass, at 2 s; the passes at 4 to 10 s leave it.
  std::vector<std::function<void()>> steps = {[&] {}};
  // These steps run at 2, 4, 6 and 8 s, each seeing the result of the pass just before it. The
  // step after them, at 10 s, covers the pass made 8 seconds after the judgement.
  for (int pass = 2; pass <= 5; ++pass)
    steps.push_back([&] { EXPECT_EQ(probes(), 1) << rig.clock->elapsed().count(); });
  steps.push_back([&] { EXPECT_EQ(probes(), 1); });  // the pass at 12 s judges it again
  steps.push_back([&] {
    // The pass at 12 s comes exactly 10 seconds after the first judgement, so the limit itself
    // already counts as waited.
    EXPECT_EQ(probes(), 2);
    revision = rig.state_copy().revision;
    repaints = rig.repaints.size();
    rig.send(WatcherCommand::recheck);
  });
  steps.push_back([&] {
    EXPECT_EQ(probes(), 3);  // at once, within the 10 seconds
    EXPECT_EQ(rig.clock->elapsed(), 12s);
    // A recheck publishes one step and asks for one repaint even when its outcome is the same as
    // before.
    EXPECT_EQ(rig.state_copy().revision, revision + 1);
    EXPECT_EQ(rig.repaints.size(), repaints + 1);
    EXPECT_FALSE(rig.state_copy().current_game);
    // Another process is judged on the next pass.
    rig.ops->foreground = window_of("C:\\Tools\\player.exe", 103, 0.9f, false);
  });
  steps.push_back([&] {
    EXPECT_EQ(probes(), 4);
    rig.close();
  });
  rig.run(std::move(steps));
  // The passes at 2, 4, 6, 8, 10 and 12 s, the recheck at 12 s and the pass at 14 s. The 10-second
  // rule saves the judging, not the question which window is in front.
  EXPECT_EQ(rig.ops->call_count(FakeOp::foreground_app), 8);  // every pass asks
  EXPECT_FALSE(rig.state_copy().new_app);
}

TEST(Watcher, NewAppIsOfferedOnceAndGivesWayToAGame) {
  WatcherRig rig;
  rig.ops->add_process(201, "Render.exe");
  rig.ops->add_process(203, "other.exe");
  rig.ops->process(201).uses_3d = true;
  rig.ops->process(203).uses_3d = true;
  rig.ops->foreground = window_of("C:\\Tools\\Render.exe", 201, 0.9f, false);
  std::uint64_t revision = 0;
  std::size_t repaints = 0;
  std::optional<bool> offer_at_first_change;
  // Runs before each change to the machine and keeps what it saw the first time. It takes the
  // state lock, so it relies on the watcher applying tweaks with that lock released.
  rig.ops->before_change = [&](const testing::FakeCall&) {
    if (!offer_at_first_change) offer_at_first_change = rig.state_copy().new_app.has_value();
  };

  rig.run({
      [&] {},
      [&] {
        const RuntimeState s = rig.state_copy();
        EXPECT_EQ(s.new_app, (NewAppCandidate{"Render", "C:\\Tools\\Render.exe",
                                              DetectedBy::large_3d_window, std::nullopt}));
        EXPECT_FALSE(s.current_game);
        revision = s.revision;
        repaints = rig.repaints.size();
        // The clock goes from 2 s to 12 s and the wait adds 2 s more, so the next pass is well
        // past the 10 seconds.
        rig.clock->advance(10s);  // judged again on the next pass: the same candidate
      },
      [&] {
        EXPECT_EQ(rig.ops->call_count(FakeOp::uses_3d_api), 2);
        // Finding the same candidate again publishes nothing, so the window is not repainted for
        // an offer it already shows.
        EXPECT_EQ(rig.state_copy().revision, revision);
        EXPECT_EQ(rig.repaints.size(), repaints);
        rig.ops->foreground = window_of("C:\\Tools\\other.exe", 203, 0.9f, false);
      },
      [&] {
        const RuntimeState s = rig.state_copy();
        ASSERT_TRUE(s.new_app);
        EXPECT_EQ(s.new_app->exe_path, "C:\\Tools\\other.exe");
        // The new candidate replaces the old one in a single published step, without a moment in
        // which no offer is shown.
        EXPECT_EQ(s.revision, revision + 1);
        // A known game comes to the front while the offer is shown.
        rig.ops->foreground = window_of(kShooterPath, kShooterPid);
      },
      [&] {
        const RuntimeState s = rig.state_copy();
        EXPECT_FALSE(s.new_app);
        ASSERT_TRUE(s.current_game);
        // An empty optional is not equal to false, so this also fails if no change was made at
        // all.
        EXPECT_EQ(offer_at_first_change, false);  // cleared before any tweak was applied
        rig.close();
      },
  });
}

TEST(Watcher, UserAnswersComeFromConfigAtEachClassification) {
  WatcherRig rig;
  rig.ops->add_process(301, "indie.exe");
  rig.ops->foreground = window_of("E:\\Stuff\\indie.exe", 301, 0.5f, false);
  rig.run({
      [&] {},
      [&] {
        EXPECT_FALSE(rig.state_copy().current_game);
        // "Yes, optimize it", saved, then recheck, as the window does it.
        {
          // The lock is released at the end of this block. The watcher runs on this same thread
          // after the step and needs the config itself.
          auto c = rig.config->lock();
          c->confirmed_games.insert("indie.exe");
          c->user_genres["indie.exe"] = Genre::shooter;
        }
        // The process was judged at 2 s and would otherwise be left alone until 12 s, so the
        // answer would not take effect on the next pass.
        rig.send(WatcherCommand::recheck);
      },
      [&] {
        const RuntimeState s = rig.state_copy();
        ASSERT_TRUE(s.current_game);
        // Made from the file name, as the game is in no list: the extension is dropped and the
        // first letter raised.
        EXPECT_EQ(s.current_game->name, "Indie");
        EXPECT_EQ(s.current_game->detected_by, DetectedBy::user);
        EXPECT_EQ(s.current_game->genre, Genre::shooter);
        // the genre's tweak applies to it
        EXPECT_EQ(ids(s.current_game->optimizations)[2], "shooter_mouse_accel_off");
        rig.close();
      },
  });
}

// ---- Standby purge ----

TEST(Watcher, PurgesOnceThenNotWithin300Seconds) {
  WatcherRig rig;
  rig.ops->free_mb = 1500;  // below the tweak's 2048
  rig.ops->foreground = window_of(kOpenWorldPath, kOpenWorldPid);
  auto purges = [&] { return rig.ops->standby_purges; };
  // Reads current_game without checking it, so it may be called only while a session is running.
  auto shown = [&] { return rig.state_copy().current_game->standby_purges; };
  rig.run({
      [&] {},                           // the session starts at 2 s
      [&] { EXPECT_EQ(purges(), 0); },  // the first tick, at 4 s, purges
      [&] {
        EXPECT_EQ(purges(), 1);
        EXPECT_EQ(shown(), 1u);
        // From 4 s to 298 s. With the 2 seconds of each wait the next passes come at 300, 302 and
        // 304 s, which approaches the 300-second limit from below and then meets it exactly.
        rig.clock->advance(294s);  // the next tick is 296 s after the purge
      },
      [&] { EXPECT_EQ(purges(), 1); },  // then 298 s after it
      [&] { EXPECT_EQ(purges(), 1); },  // then exactly 300 s after it
      [&] {
        EXPECT_EQ(purges(), 2);
        EXPECT_EQ(shown(), 2u);
        rig.close();
      },
  });
}

struct PurgeCase {
  const char* name;
  const char* game;
  std::uint64_t free_mb;
  // The operation whose first call fails; the second tick then shows whether it is tried again.
  std::optional<FakeOp> fails_once;
  bool unwritable_data;
  // Tells a tick that found enough memory from one that did not ask at all.
  int free_queries;  // over two ticks
  // Counts attempts, including a failed one, while the next field counts the purges shown for the
  // session.
  int purge_calls;
  std::uint32_t purges;
};

void PrintTo(const PurgeCase& c, std::ostream* os) { *os << c.name; }

class WatcherPurge : public ::testing::TestWithParam<PurgeCase> {};

TEST_P(WatcherPurge, TwoTicks) {
  const PurgeCase& c = GetParam();
  WatcherRig rig;
  rig.ops->free_mb = c.free_mb;
  // Skips no call and fails one, so the first tick meets the failure and the second does not.
  if (c.fails_once) rig.ops->fail(*c.fails_once, "injected failure", 0, 1);
  if (c.unwritable_data) {
    testing::put_file(rig.dir / "file", "x");
    // A path below a regular file: no directory can be created there, so saving the undo record
    // fails. The rig's other files keep using the real directory.
    rig.data_dir = rig.dir / "file" / "data";
  }
  // Compared as a string view because comparing two char pointers would compare addresses. The
  // process id must belong to the same game as the path.
  const bool open_world = std::string_view(c.game) == kOpenWorldPath;
  rig.ops->foreground = window_of(c.game, open_world ? kOpenWorldPid : kShooterPid);
  rig.run({
      [&] {},
      [&] {},
      [&] {},
      [&] {
        // The session starts at 2 s, so the two ticks are at 4 and 6 s, far inside the 300 seconds
        // after a purge.
        EXPECT_EQ(rig.ops->call_count(FakeOp::free_memory), c.free_queries);
        EXPECT_EQ(rig.ops->call_count(FakeOp::purge_standby_list), c.purge_calls);
        ASSERT_TRUE(rig.state_copy().current_game);
        EXPECT_EQ(rig.state_copy().current_game->standby_purges, c.purges);
        rig.close();
      },
  });
}

// After a successful purge the second tick does not even ask for free memory. With 2048 free
// against a limit of 2048 both ticks ask and neither purges. A failed purge or query does not
// start the 300-second wait, so the next tick tries again.
INSTANTIATE_TEST_SUITE_P(
    Cases, WatcherPurge,
    ::testing::Values(
        PurgeCase{"purged_then_waits", kOpenWorldPath, 1500, std::nullopt, false, 1, 1, 1},
        PurgeCase{"not_strictly_below", kOpenWorldPath, 2048, std::nullopt, false, 2, 0, 0},
        PurgeCase{"failed_purge_retried", kOpenWorldPath, 1500, FakeOp::purge_standby_list, false, 2, 2, 1},
        PurgeCase{"failed_query_retried", kOpenWorldPath, 1500, FakeOp::free_memory, false, 2, 1, 1},
        PurgeCase{"tweak_not_for_this_game", kShooterPath, 100, std::nullopt, false, 0, 0, 0},
        // The purge's undo record could not be saved: the tweak was not applied.
        PurgeCase{"tweak_not_recorded", kOpenWorldPath, 100, std::nullopt, true, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Without a capture ----

TEST(Watcher, CaptureThatCannotStartLeavesFiguresAbsent) {
  WatcherRig rig;
  rig.capture->start_error = "frame counter unavailable (5)";
  rig.ops->foreground = window_of(kShooterPath, kShooterPid);
  rig.run({
      [&] {},
      [&] {
        ASSERT_TRUE(rig.state_copy().current_game);
        // Absent rather than zero, so the window can tell a missing counter from a game that has
        // drawn nothing yet.
        EXPECT_FALSE(rig.state_copy().current_game->fps);
      },
      [&] {
        ASSERT_TRUE(rig.state_copy().current_game);
        EXPECT_FALSE(rig.state_copy().current_game->fps);  // after a tick too
        rig.ops->process(kShooterPid).alive = false;
      },
      [&] {
        EXPECT_FALSE(rig.state_copy().current_game);
        // Without frame figures there is nothing to record, so the session ends without a last
        // session and without a history file.
        EXPECT_FALSE(rig.state_copy().last_session);
        EXPECT_FALSE(fs::exists(rig.dir / "history.json"));
        EXPECT_EQ(rig.ops->mode, kNoMode);  // the tweaks were still undone
        rig.close();
      },
  });
}

TEST(Watcher, TooFewFramesRecordNothing) {
  WatcherRig rig;
  rig.ops->foreground = window_of(kShooterPath, kShooterPid);
  rig.run({
      [&] {},
      [&] { rig.present_frames(kShooterPid, 600); },  // 599 frame times
      [&] { rig.send(WatcherCommand::shutdown); },
  });
  // The 599 frame times are too few for a record, while the 700 in the tests above are enough. The
  // capture is still ended properly.
  EXPECT_FALSE(rig.state_copy().last_session);
  EXPECT_FALSE(fs::exists(rig.dir / "history.json"));
  EXPECT_EQ(rig.capture->joins_ended, 1);
}

// ---- On a real thread with the real clock ----

TEST(Watcher, RealThreadLeavesAtOnceOnShutdownOrWhenSendersGo) {
  // Both ways out get a fresh watcher, directory and state, so that the revisions counted below
  // start from zero each time.
  for (const bool close_channel : {false, true}) {
    SCOPED_TRACE(close_channel ? "closed" : "shutdown");
    auto ops = std::make_shared<testing::FakeOps>();
    testing::TempDir dir("watcher");
    auto state = make_shared_record<RuntimeState>();
    auto [tx, rx] = make_watcher_channel();
    // Atomic because the watcher's thread increments it while this thread polls it. The callback
    // holds a reference to it, so the thread must be joined before it goes out of scope.
    std::atomic<int> repaints{0};
    WatcherInputs in{std::move(rx),
                     {},
                     {},
                     {},
                     dir.path(),
                     ops,
                     std::make_shared<const GenreDb>(),
                     make_shared_record<Config>(default_config()),
                     state,
                     make_shared_record<PerGame>(),
                     [&] { ++repaints; },
                     nullptr,
                     nullptr};
    std::thread watcher(watcher_main, std::move(in));
    while (repaints.load() == 0) std::this_thread::sleep_for(1ms);  // recovery done
    // Taken after the first repaint, so that starting the thread and recovery do not count towards
    // the time limit.
    const auto t0 = std::chrono::steady_clock::now();
    if (close_channel)
      tx.reset();
    else
      EXPECT_TRUE(tx.send(WatcherCommand::shutdown));
    watcher.join();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1500ms);  // no 2-second wait
    EXPECT_EQ(state->lock()->revision, 2u);  // recovery, then the shutdown's step
    // The receiver went with the thread's inputs.
    if (!close_channel) {
      // Sending to a channel whose receiver is gone reports false instead of blocking or queueing
      // the command.
      EXPECT_FALSE(tx.send(WatcherCommand::recheck));
    }
  }
}

// ---- Installed-game scan ----

TEST(ScanInstalledGamesJob, PublishesOnceAndAsksForOneRepaint) {
  const std::vector<LibraryGame> found = {
      LibraryGame{"Alpha", "D:\\Games\\Alpha", std::nullopt, 10, LibraryStore::steam}};
  // An empty result is published like any other: it still raises the revision and asks for a
  // repaint.
  for (const auto& games : {std::vector<LibraryGame>{}, found}) {
    auto state = make_shared_record<RuntimeState>();
    // A starting value other than zero shows that the job adds one step to the revision and does
    // not set it to a fixed number.
    state->lock()->revision = 7;
    int repaints = 0;
    bool locked_during_scan = false;
    scan_installed_games_job(
        state,
        [&] {
          ++repaints;
          // Takes the state lock inside the callback, which would block if the job still held it
          // while asking for the repaint.
          EXPECT_EQ(state->lock()->installed_games, games);  // after the unlock
        },
        [&] {
          // The scan runs without the lock: taking it here does not block.
          locked_during_scan = state->lock()->revision == 7;
          return games;
        });
    EXPECT_TRUE(locked_during_scan);
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(state->lock()->revision, 8u);
    EXPECT_EQ(state.use_count(), 1);  // the job kept no reference
  }
}

}  // namespace
}  // namespace vorflux

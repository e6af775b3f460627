// Session tweaks of a running game against the fake machine.
#include <gtest/gtest.h>

#include "engine/printers.hpp"
#include "engine/test_catalog.hpp"
#include "engine/undo_store.hpp"
#include "pergame/session.hpp"
#include "storage/file_io.hpp"
#include "storage/store.hpp"
#include "support/env_var.hpp"
#include "support/fake_ops.hpp"
#include "support/temp_dir.hpp"

namespace vorflux {
namespace {

using testing::FakeOp;
using testing::FakeOps;
using testing::kDxPrefs;
using testing::kPerfKey;
namespace fs = std::filesystem;

constexpr std::uint32_t kPid = 4242;
// Mixed case, so tests can tell the lower-cased key game.exe from registry value names that keep
// this spelling.
constexpr const char* kGamePath = "C:\\Games\\Game.EXE";

// Without a genre the game counts as unknown, and tweaks meant for particular genres are not
// picked for it.
Detection game_at(std::string path, std::optional<Genre> genre = std::nullopt) {
  return Detection{DetectionVerdict::game, "Game", std::move(path), DetectedBy::known_game, genre};
}

// Config, catalog, per-game store and folder are shared by the starts within one test, so a second
// start behaves like the next game on the same machine and picks up whatever session.json still
// holds.
class SessionTest : public ::testing::Test {
 protected:
  FakeOps ops;
  testing::TempDir dir;
  Catalog catalog = testing::test_catalog();
  Config config = default_config();
  PerGame per_game{{}, dir.path()};

  SessionTest() {
    ops.add_process(kPid, "Game.EXE");
    ops.add_process(300, "chrome.exe", PriorityClass::normal);
  }

  GameSession start(const Detection& game, std::uint32_t pid = kPid) {
    return apply_session_tweaks(ops, catalog.tweak, config, dir.path(), per_game, game, pid);
  }
  // Turns the preset off and switches on the named tweaks by override. Overrides from an earlier
  // call are not cleared, so a second call in one test adds to the first.
  void only(std::initializer_list<const char*> ids) {
    config.preset = "none";
    for (const char* id : ids) config.overrides[id] = true;
  }
  static std::vector<std::string> ids(const GameSession& s) {
    std::vector<std::string> out;
    for (const auto& o : s.optimizations) out.push_back(o.id);
    return out;
  }
  // Throws when the tweak was not picked at all, which is different from picked but skipped. The
  // reference points into s, so s must outlive it.
  const Optimization& outcome(const GameSession& s, std::string_view id) {
    for (const auto& o : s.optimizations)
      if (o.id == id) return o;
    throw std::runtime_error("no optimization");
  }
};

TEST_F(SessionTest, FiltersPickTheTweaksThatFit) {
  // Desktop, no special CPU, genre unknown: the recommended session tweaks for every game.
  GameSession s = start(game_at(kGamePath));
  EXPECT_EQ(ids(s), (std::vector<std::string>{"keep_awake", "game_priority_above_normal", "game_throttling_off",
                                               "background_apps_lower"}));
  for (const auto& o : s.optimizations) {
    EXPECT_EQ(o.title, "Title of " + o.id);
    EXPECT_EQ(o.skipped, std::nullopt) << o.id;
    EXPECT_FALSE(o.game_specific);
  }
  EXPECT_EQ(s.pid, kPid);
  EXPECT_EQ(s.undo.size(), 4u);
  // The saved file must match the returned list, because after a crash the file is all that is
  // left to undo from.
  EXPECT_EQ(load_session(dir.path(), catalog.tweak), s.undo);
  // Undoes the first session, so the next start does not inherit its entries as leftovers.
  restore_session(ops, dir.path(), s.undo);

  // A shooter on a laptop with a split-cache CPU and a newer build.
  ops.info = SystemInfo{"cpu", 22631, true, true, false};
  ops.mode = "381b4222-f694-41f0-9685-ff5bb260df2e";
  Tweak late = testing::make_tweak("needs_future_build", Scope::session, {action::KeepAwake{}});
  // The minimum of 30000 is above the build 22631 set above, so this tweak is missing from the
  // shooter's list. Further down, build 0 lets it through.
  late.min_build = 30000;
  catalog.tweak.push_back(late);
  GameSession shooter = start(game_at(kGamePath, Genre::shooter));
  EXPECT_EQ(ids(shooter), (std::vector<std::string>{"keep_awake", "game_priority_above_normal",
                                                     "game_throttling_off", "background_apps_lower",
                                                     "power_mode_best", "laptop_fast_gpu", "game_on_vcache",
                                                     "shooter_mouse_accel_off", "competitive_priority_high"}));
  EXPECT_TRUE(outcome(shooter, "competitive_priority_high").game_specific);
  EXPECT_FALSE(outcome(shooter, "laptop_fast_gpu").game_specific);
  // A tweak can fit by its requirements and still turn out to be unneeded when applied; it stays
  // in the list with the reason.
  EXPECT_EQ(outcome(shooter, "game_on_vcache").skipped, std::optional<std::string>("not needed on this CPU"));

  // Overrides switch single tweaks on and off; an unknown build passes.
  restore_session(ops, dir.path(), shooter.undo);
  ops.info.build = 0;
  only({"needs_future_build", "standby_purge"});
  GameSession open_world = start(game_at(kGamePath, Genre::open_world));
  // The result follows the catalog, not the order given to only(): needs_future_build was appended
  // to the catalog last, so it comes second.
  EXPECT_EQ(ids(open_world), (std::vector<std::string>{"standby_purge", "needs_future_build"}));
}

TEST_F(SessionTest, PausedAppliesNothingAndKeepsLeftovers) {
  // Entries as a previous session would leave them when it ended without a restore.
  const std::vector<Entry> leftover{{"keep_awake", prior::KeepAwake{}},
                                    {"game_priority_above_normal", prior::Priority{kPid, PriorityClass::normal}}};
  ASSERT_TRUE(save_session(dir.path(), leftover).has_value());
  config.paused = true;
  GameSession s = start(game_at(kGamePath));
  EXPECT_TRUE(s.optimizations.empty());
  // A paused start changes nothing, yet it still hands back the old entries, so that a later
  // restore can undo them.
  EXPECT_EQ(s.undo, leftover);
  EXPECT_TRUE(ops.changes.empty());

  // Not paused: the leftovers begin the new game's undo list.
  config.paused = false;
  only({"keep_awake"});
  GameSession next = start(game_at(kGamePath));
  // Two leftovers plus one new entry. The second keep_awake is not merged with the first, and the
  // new one goes last because restoring runs from the end.
  ASSERT_EQ(next.undo.size(), 3u);
  EXPECT_EQ(next.undo[2], (Entry{"keep_awake", prior::KeepAwake{}}));
}

TEST_F(SessionTest, RestoreUndoesNewestFirstAndDeletesTheFile) {
  // The entries are recorded in catalog order: priority, throttling, background apps. The restore
  // below is expected to run exactly the other way round.
  only({"game_priority_above_normal", "background_apps_lower", "game_throttling_off"});
  GameSession s = start(game_at(kGamePath));
  EXPECT_EQ(ops.process(kPid).priority, PriorityClass::above_normal);
  EXPECT_EQ(ops.process(300).priority, PriorityClass::below_normal);
  // Drops the changes made by the start, so the indexes below count only what the restore did.
  ops.changes.clear();
  EXPECT_TRUE(restore_session(ops, dir.path(), s.undo).empty());
  ASSERT_EQ(ops.changes.size(), 3u);
  EXPECT_EQ(ops.changes[0].op, FakeOp::set_priority);  // background apps, the newest
  EXPECT_EQ(ops.changes[0].args, "300|normal");
  EXPECT_EQ(ops.changes[1].op, FakeOp::set_power_throttling);
  EXPECT_EQ(ops.changes[2].args, "4242|normal");
  EXPECT_FALSE(fs::exists(dir / "session.json"));

  // An empty list is no error when there is no file, and when a file exists it is still removed.
  EXPECT_TRUE(restore_session(ops, dir.path(), {}).empty());
  testing::put_file(dir / "session.json", "[]");
  EXPECT_TRUE(restore_session(ops, dir.path(), {}).empty());
  EXPECT_FALSE(fs::exists(dir / "session.json"));
}

TEST_F(SessionTest, RestoreKeepsWhatFailed) {
  // The registry entry has no old value, so its undo is a delete, which is the operation made to
  // fail. The keep_awake undo works, and only the failed entry may remain in the file for another
  // try.
  const std::vector<Entry> entries{{"keep_awake", prior::KeepAwake{}},
                                   {"game_mode_on", prior::Registry{testing::kGameBar, "AutoGameModeEnabled", std::nullopt}}};
  ops.fail(FakeOp::reg_delete, "delete registry value failed (5)");
  auto errors = restore_session(ops, dir.path(), entries);
  EXPECT_EQ(errors, (std::vector<std::string>{"game_mode_on: delete registry value failed (5)"}));
  EXPECT_EQ(load_session(dir.path(), catalog.tweak), (std::vector<Entry>{entries[1]}));
}

TEST_F(SessionTest, ATweakWhoseSecondActionFailsKeepsTheFirstEntry) {
  // The first action succeeds before the second is refused. The tweak is then reported as skipped
  // with the second action's error, but the entry of the first must stay, because that change is
  // in effect and would otherwise never be undone.
  catalog.tweak.push_back(testing::make_tweak(
      "awake_and_gone", Scope::session, {action::KeepAwake{}, action::GamePriority{PriorityClass::below_normal}}));
  only({"awake_and_gone"});
  ops.fail(FakeOp::set_priority, "cannot change priority: Access is denied.");
  GameSession s = start(game_at(kGamePath));
  ASSERT_EQ(s.optimizations.size(), 1u);
  EXPECT_EQ(s.optimizations[0].skipped, std::optional<std::string>("cannot change priority: Access is denied."));
  EXPECT_EQ(s.undo, (std::vector<Entry>{{"awake_and_gone", prior::KeepAwake{}}}));
  EXPECT_EQ(load_session(dir.path(), catalog.tweak), s.undo);
  EXPECT_TRUE(ops.keep_awake_active());
  restore_session(ops, dir.path(), s.undo);
  EXPECT_FALSE(ops.keep_awake_active());
}

TEST_F(SessionTest, CpuSetsNotNeededAreUndoneAndDropped) {
  ops.info.split_cache = true;  // the requirement passes, but the topology makes no choice
  only({"game_on_vcache"});
  GameSession s = start(game_at(kGamePath));
  EXPECT_EQ(outcome(s, "game_on_vcache").skipped, std::optional<std::string>("not needed on this CPU"));
  // The entry recorded for this tweak must be gone from memory and from the file, or a later
  // restore would write the CPU sets once more.
  EXPECT_TRUE(s.undo.empty());
  EXPECT_EQ(load_session(dir.path(), catalog.tweak), std::vector<Entry>{});
  ASSERT_EQ(ops.changes.size(), 1u);  // the recorded (empty) sets written back
  EXPECT_EQ(ops.changes[0].args, "4242|");
}

TEST_F(SessionTest, ProtectedGameGetsItsLaunchPriority) {
  only({"game_priority_high"});
  // Refusing the live priority change sends the code to its fallback, a registry value that
  // Windows reads when the game is launched.
  ops.fail(FakeOp::set_priority, "cannot change priority: Access is denied.");
  GameSession s = start(game_at(kGamePath));
  const Optimization& o = outcome(s, "game_priority_high");
  // The fallback counts as applied: nothing is reported as skipped, and the note says that the
  // effect comes later.
  EXPECT_EQ(o.skipped, std::nullopt);
  EXPECT_EQ(o.note, std::optional<std::string>("Protected game: set for its next launch"));
  EXPECT_EQ(ops.get_reg(kPerfKey, "CpuPriorityClass"), RegData{RegDword{3}});
  EXPECT_TRUE(s.undo.empty());  // the refused change's entry was undone and dropped
  // The registry change goes into the per-game store and not into the session's undo list, since
  // undoing it at the game's end would remove it before the next launch could use it.
  const std::vector<PerGameEntry> expected{
      {"game_priority_high", "game.exe", prior::Registry{kPerfKey, "CpuPriorityClass", std::nullopt}}};
  EXPECT_EQ(per_game.entries, expected);
  EXPECT_EQ(load_per_game(dir.path(), catalog.tweak).entries, expected);

  // The next start: already requested, nothing is written again.
  ops.changes.clear();
  // The live change is refused again, but the entry from the first start is found, so only the
  // note differs.
  GameSession again = start(game_at(kGamePath));
  EXPECT_EQ(outcome(again, "game_priority_high").note,
            std::optional<std::string>("Protected game: Windows sets this at launch"));
  EXPECT_EQ(outcome(again, "game_priority_high").skipped, std::nullopt);
  EXPECT_EQ(ops.change_count(FakeOp::reg_write), 0);

  // Undone with the per-game entries.
  EXPECT_TRUE(restore_per_game(per_game, ops).empty());
  EXPECT_EQ(ops.get_reg(kPerfKey, "CpuPriorityClass"), std::nullopt);
}

TEST_F(SessionTest, AboveNormalLaunchPriorityIsSix) {
  only({"game_priority_above_normal"});
  ops.fail(FakeOp::set_priority, "cannot change priority: Access is denied.");
  // A value that was there before is overwritten with 6, and the old 1 must be kept in the prior
  // so that the undo writes it back instead of deleting the value.
  ops.put_reg(kPerfKey, "CpuPriorityClass", RegDword{1});
  GameSession s = start(game_at(kGamePath));
  EXPECT_EQ(ops.get_reg(kPerfKey, "CpuPriorityClass"), RegData{RegDword{6}});
  EXPECT_EQ(per_game.entries.at(0).prior, (Prior{prior::Registry{kPerfKey, "CpuPriorityClass", RegData{RegDword{1}}}}));
}

TEST_F(SessionTest, LaunchPriorityOnlyForOrdinaryGames) {
  only({"game_priority_high"});
  ops.fail(FakeOp::set_priority, "cannot change priority: Access is denied.");
  // Each path is ruled out for its own reason: system process names count in any folder and any
  // case, the Windows folder is recognised with forward slashes, other casing and subfolders, and
  // game.com is not an .exe. In these cases the refused priority change is reported as it is, with
  // no record and no registry write.
  for (const char* path : {"C:\\Windows\\System32\\svchost.exe", "D:\\Games\\svchost.exe", "c:/windows/game.exe",
                           "C:\\WINDOWS\\Tools\\Game.exe", "D:\\Games\\game.com", "D:\\Games\\explorer.EXE"}) {
    SCOPED_TRACE(path);
    GameSession s = start(game_at(path));
    EXPECT_EQ(outcome(s, "game_priority_high").skipped,
              std::optional<std::string>("cannot change priority: Access is denied."));
    EXPECT_EQ(outcome(s, "game_priority_high").note, std::nullopt);
    EXPECT_TRUE(per_game.entries.empty());
    EXPECT_EQ(ops.change_count(FakeOp::reg_write), 0);
  }
  // A folder that only begins like the Windows folder is not inside it.
  GameSession fine = start(game_at("C:\\WindowsGames\\game.exe"));
  EXPECT_EQ(outcome(fine, "game_priority_high").skipped, std::nullopt);
}

TEST_F(SessionTest, TheWindowsFolderIsNotTakenFromTheEnvironment) {
  only({"game_priority_high"});
  ops.fail(FakeOp::set_priority, "cannot change priority: Access is denied.");
  // Points the variable away from the real folder. Code that relied on it would take
  // C:\Windows\Tools for an ordinary game folder and write the launch priority.
  testing::EnvVar root("SystemRoot", "D:\\Elsewhere");
  GameSession s = start(game_at("C:\\Windows\\Tools\\Game.exe"));
  EXPECT_EQ(outcome(s, "game_priority_high").skipped,
            std::optional<std::string>("cannot change priority: Access is denied."));
  EXPECT_EQ(ops.change_count(FakeOp::reg_write), 0);
}

TEST_F(SessionTest, LaunchPriorityFailuresShowTheOriginalError) {
  only({"game_priority_high"});
  ops.fail(FakeOp::set_priority, "cannot change priority: Access is denied.");
  // Both the live change and its fallback fail. The user sees the first error, the one about
  // priority, and the record made ahead of the registry write is taken out of memory and file.
  ops.fail(FakeOp::reg_write, "write registry value failed (5)");
  GameSession s = start(game_at(kGamePath));
  EXPECT_EQ(outcome(s, "game_priority_high").skipped,
            std::optional<std::string>("cannot change priority: Access is denied."));
  EXPECT_TRUE(per_game.entries.empty());  // remembered, then forgotten again
  EXPECT_EQ(load_per_game(dir.path(), catalog.tweak).entries, std::vector<PerGameEntry>{});

  // An unsaved per-game store: nothing is written.
  ops.clear_failures();
  ops.fail(FakeOp::set_priority, "cannot change priority: Access is denied.");
  // The folder blocks the temporary file, so the per-game record cannot be saved. The registry
  // must then stay untouched, because a change without a saved record could not be undone later.
  fs::create_directories(dir / "per_game.json.tmp");
  GameSession t = start(game_at(kGamePath));
  EXPECT_EQ(outcome(t, "game_priority_high").skipped,
            std::optional<std::string>("cannot change priority: Access is denied."));
  EXPECT_EQ(ops.change_count(FakeOp::reg_write), 0);
}

TEST_F(SessionTest, GpuPreferenceLastsAndIsUndoneWithThePerGameEntries) {
  ops.info.laptop = true;
  only({"laptop_fast_gpu"});
  GameSession s = start(game_at(kGamePath));
  EXPECT_EQ(outcome(s, "laptop_fast_gpu").note, std::optional<std::string>("Takes effect the next time the game starts"));
  // The value name is the full path in its original spelling, unlike the lower-cased key in the
  // entry.
  EXPECT_EQ(ops.get_reg(kDxPrefs, kGamePath), RegData{RegSz{"GpuPreference=2;"}});
  // The session has nothing to undo, so ending the game leaves the preference in place for the
  // next start.
  EXPECT_TRUE(s.undo.empty());
  const std::vector<PerGameEntry> expected{
      {"laptop_fast_gpu", "game.exe", prior::Registry{kDxPrefs, kGamePath, std::nullopt}}};
  EXPECT_EQ(load_per_game(dir.path(), catalog.tweak).entries, expected);

  // Not undone at the game's end; not applied again at its next start.
  restore_session(ops, dir.path(), s.undo);
  ops.changes.clear();
  GameSession again = start(game_at(kGamePath));
  // No note this time: the preference was already set before this start, so there is nothing left
  // to wait for.
  EXPECT_EQ(outcome(again, "laptop_fast_gpu").note, std::nullopt);
  EXPECT_EQ(outcome(again, "laptop_fast_gpu").skipped, std::nullopt);
  EXPECT_TRUE(ops.changes.empty());

  EXPECT_TRUE(restore_per_game(per_game, ops).empty());
  EXPECT_EQ(ops.get_reg(kDxPrefs, kGamePath), std::nullopt);
  EXPECT_EQ(load_per_game(dir.path(), catalog.tweak).entries, std::vector<PerGameEntry>{});
}

// Both paths share the key game.exe, so a match on the key alone would wrongly treat the second
// game as done. The full path in the prior tells them apart.
TEST_F(SessionTest, GpuPreferenceForEachPathOfTheSameFileName) {
  ops.info.laptop = true;
  only({"laptop_fast_gpu"});
  start(game_at("C:\\Games\\A\\game.exe"));
  GameSession b = start(game_at("D:\\Other\\B\\Game.exe"));
  EXPECT_EQ(outcome(b, "laptop_fast_gpu").note, std::optional<std::string>("Takes effect the next time the game starts"));
  EXPECT_EQ(ops.get_reg(kDxPrefs, "C:\\Games\\A\\game.exe"), RegData{RegSz{"GpuPreference=2;"}});
  EXPECT_EQ(ops.get_reg(kDxPrefs, "D:\\Other\\B\\Game.exe"), RegData{RegSz{"GpuPreference=2;"}});
  EXPECT_EQ(per_game.entries.size(), 2u);

  // A third copy whose write fails takes out only its own record.
  ops.fail(FakeOp::reg_write, "write registry value failed (5)");
  // The third record is added before the write and removed when the write fails. All three share
  // one key, so the count must fall back from 3 to 2 without losing or undoing the entries for A
  // and B.
  GameSession c = start(game_at("E:\\C\\game.exe"));
  EXPECT_EQ(outcome(c, "laptop_fast_gpu").skipped, std::optional<std::string>("write registry value failed (5)"));
  EXPECT_EQ(per_game.entries.size(), 2u);
  EXPECT_EQ(ops.get_reg(kDxPrefs, "C:\\Games\\A\\game.exe"), RegData{RegSz{"GpuPreference=2;"}});
  EXPECT_EQ(ops.get_reg(kDxPrefs, "D:\\Other\\B\\Game.exe"), RegData{RegSz{"GpuPreference=2;"}});
}

TEST_F(SessionTest, StandbyThresholdOnlyOnceRecorded) {
  only({"standby_purge"});
  const Detection big = game_at(kGamePath, Genre::mmo);
  GameSession s = start(big);
  EXPECT_EQ(s.standby_purge_mb, std::optional<std::uint64_t>(1024));
  // Handing out a threshold changes nothing that needs putting back, yet an entry without prior
  // state is still recorded and saved like the others.
  EXPECT_EQ(s.undo, (std::vector<Entry>{{"standby_purge", prior::Nothing{}}}));
  restore_session(ops, dir.path(), s.undo);

  fs::create_directories(dir / "session.json.tmp");  // session.json cannot be saved
  GameSession unsaved = start(big);
  // If the entry cannot be saved, no threshold is returned, so the caller has nothing to act on.
  EXPECT_EQ(unsaved.standby_purge_mb, std::nullopt);
  EXPECT_TRUE(outcome(unsaved, "standby_purge").skipped->starts_with("could not save undo information"));
}

TEST_F(SessionTest, AReusedProcessIdIsLeftAlone) {
  only({"game_priority_above_normal"});
  GameSession s = start(game_at(kGamePath));
  // The file's time marks when the entries were recorded. A process that started later cannot be
  // the one they describe, even if it has the same id.
  const auto written = files::modified(dir / "session.json");
  ASSERT_TRUE(written.has_value());
  // The game ended and a new process got its id after the record was written.
  ops.process(kPid).priority = PriorityClass::idle;
  ops.changes.clear();
  auto newer = [&](std::uint32_t) { return std::optional(*written + std::chrono::seconds(5)); };
  // Skipping the entry is a normal outcome and not an error, so the list of errors stays empty and
  // the new process keeps its idle priority.
  EXPECT_TRUE(restore_session(ops, dir.path(), s.undo, newer).empty());
  EXPECT_TRUE(ops.changes.empty());
  EXPECT_EQ(ops.process(kPid).priority, PriorityClass::idle);

  // The same game still running: put back.
  ASSERT_TRUE(save_session(dir.path(), s.undo).has_value());
  const auto rewritten = files::modified(dir / "session.json");
  auto older = [&](std::uint32_t) { return std::optional(*rewritten - std::chrono::hours(1)); };
  EXPECT_TRUE(restore_session(ops, dir.path(), s.undo, older).empty());
  EXPECT_EQ(ops.process(kPid).priority, PriorityClass::normal);
}

TEST_F(SessionTest, LeftoversOfGoneProcessesAreSettledByTheLoadedFilesTime) {
  ops.add_process(301, "OneDrive.exe");
  ops.add_process(302, "old.exe");
  ops.add_process(999, "gone.exe");
  ops.process(999).alive = false;
  // A mix of entries: ids reused since, a process still running, one that exited, a list with one
  // id of each sort, and one entry tied to no process.
  const std::vector<Entry> leftover{
      {"game_priority_above_normal", prior::Priority{kPid, PriorityClass::idle}},  // id taken since
      {"game_throttling_off", prior::Throttling{302}},                              // the recorded process
      {"game_throttling_off", prior::Throttling{999}},                              // exited
      {"background_apps_lower", prior::PriorityMany{{{300, PriorityClass::high}, {302, PriorityClass::normal}}}},
      {"keep_awake", prior::KeepAwake{}}};
  ASSERT_TRUE(save_session(dir.path(), leftover).has_value());
  // Moves the file two hours into the past, leaving room for start times on both sides: 302
  // started three hours ago, the others one hour ago.
  const auto written = fs::file_time_type::clock::now() - std::chrono::hours(2);
  fs::last_write_time(dir / "session.json", written);
  // Read back through files::modified, because the start times are on the system clock while
  // last_write_time uses the file clock.
  const auto written_at = files::modified(dir / "session.json");
  ASSERT_TRUE(written_at.has_value());
  // kPid and 300 started after the file was written, 302 before it.
  auto started = [&](std::uint32_t pid) {
    return std::optional(*written_at + (pid == 302 ? -std::chrono::hours(1) : std::chrono::hours(1)));
  };
  // Paused, so no tweak adds entries and the undo list shows only what settling the leftovers did.
  config.paused = true;
  GameSession s = apply_session_tweaks(ops, catalog.tweak, config, dir.path(), per_game, game_at(kGamePath), kPid,
                                       std::chrono::steady_clock::now(), started);
  // The list of background apps is trimmed, not dropped: 300 goes because its id was reused, 302
  // stays. The keep_awake entry has no process to check and stays as well.
  const std::vector<Entry> kept{
      {"game_throttling_off", prior::Throttling{302}},
      {"background_apps_lower", prior::PriorityMany{{{302, PriorityClass::normal}}}},
      {"keep_awake", prior::KeepAwake{}}};
  EXPECT_EQ(s.undo, kept);
  EXPECT_EQ(load_session(dir.path(), catalog.tweak), kept);
  // Outdated entries are only removed, never undone, since an undo would reach a process that was
  // not changed.
  EXPECT_TRUE(ops.changes.empty());

  // Nothing to settle: the file is left as it was.
  const auto before = fs::last_write_time(dir / "session.json");
  // The lookup now knows no start time. That is no proof of a reused id, so the entries for the
  // living process 302 are kept.
  GameSession again = apply_session_tweaks(ops, catalog.tweak, config, dir.path(), per_game, game_at(kGamePath),
                                           kPid, std::chrono::steady_clock::now(),
                                           [](std::uint32_t) { return std::optional<std::chrono::system_clock::time_point>(); });
  EXPECT_EQ(again.undo, kept);
  EXPECT_EQ(fs::last_write_time(dir / "session.json"), before);
}

TEST_F(SessionTest, UnreadableSessionFileStopsEverySessionChange) {
  // A folder in place of the file exists but cannot be read, unlike a missing file, which simply
  // means that there are no leftovers. Without knowing the old entries, no session tweak may
  // change anything.
  fs::create_directories(dir / "session.json");
  only({"keep_awake", "game_throttling_off"});
  GameSession s = start(game_at(kGamePath));
  for (const auto& o : s.optimizations)
    EXPECT_TRUE(o.skipped && o.skipped->starts_with("could not save undo information, nothing was changed: "
                                                    "cannot read session.json: "))
        << o.id;
  EXPECT_TRUE(ops.changes.empty());
  // Restoring an empty list reports no error here and leaves the folder where it is.
  EXPECT_TRUE(restore_session(ops, dir.path(), s.undo).empty());
  EXPECT_TRUE(fs::is_directory(dir / "session.json"));
}

}  // namespace
}  // namespace vorflux

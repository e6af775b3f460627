// --restore-all over the fake machine and a data folder on disk.
#include <gtest/gtest.h>

#include "catalog/catalog.hpp"
#include "engine/config.hpp"
#include "engine/engine.hpp"
#include "support/temp_dir.hpp"
#include "engine/undo_store.hpp"
#include "main/restore_all.hpp"
#include "pergame/per_game.hpp"
#include "support/fake_ops.hpp"

namespace vorflux {
namespace {

using testing::FakeOp;
using testing::FakeOps;
namespace fs = std::filesystem;

constexpr const char* kGameBar = "HKCU\\Software\\Microsoft\\GameBar";
constexpr const char* kGpuPrefs = "HKCU\\Software\\Microsoft\\DirectX\\UserGpuPreferences";

// run() wires RestoreAllSteps to the members below: a test sets running, task_result and the
// failures of ops beforehand, and reads out, task_calls and trace_stops afterwards. What one run
// leaves for the next lives in ops and in the files under dir.
class RestoreAll : public ::testing::Test {
 protected:
  // Shared by the engines a test opens and by the command itself, so both act on the same fake
  // registry and mouse.
  std::shared_ptr<FakeOps> ops = std::make_shared<FakeOps>();
  testing::TempDir dir{"restore-all"};
  bool running = false;
  // The default value is a success; a test assigns fail(...) to make the task step fail.
  Status task_result{};
  // Holds the on/off argument of each call, where false asks for the start-with-Windows task to be
  // removed.
  std::vector<bool> task_calls;
  int trace_stops = 0;
  std::string out;
  // Loading session and per-game files takes the list of tweaks, so the tests keep one at hand.
  std::vector<Tweak> tweaks = load_builtin_catalog().value().tweak;

  int run() {
    // Just the text starts afresh with each run; task_calls and trace_stops keep growing over
    // several runs in one test.
    out.clear();
    RestoreAllSteps steps;
    steps.other_instance_running = [&] { return running; };
    steps.make_ops = [&] { return std::shared_ptr<SystemOps>(ops); };
    steps.data_dir = [&] { return dir.path(); };
    steps.set_start_with_windows = [&](bool on) {
      task_calls.push_back(on);
      return task_result;
    };
    steps.stop_trace_session = [&] { ++trace_stops; };
    steps.write_stdout = [&](std::string_view t) { out += t; };
    return restore_all_command(steps);
  }
  // Opens a fresh engine over the data folder, so engine().journal shows what is stored there and
  // not what an earlier Engine object held in memory.
  Engine engine() { return open_engine(load_builtin_catalog().value(), ops, dir.path()); }
  // A failed load turns into a default Config here, so a test that needs proof of a saved file has
  // to check load_config itself.
  Config config() { return load_config(dir.path()).value_or(Config{}); }
};

TEST_F(RestoreAll, NothingChangedEver) {
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(out, "Every change was undone.\n");
  // The settings file has to exist after the run even though the folder held none before it.
  ASSERT_TRUE(load_config(dir.path()));
  EXPECT_EQ(config().preset, "none");
  EXPECT_EQ(task_calls, std::vector<bool>{false});
  EXPECT_EQ(trace_stops, 1);
  EXPECT_TRUE(ops->changes.empty());
  // Twice in a row: nothing left, the same line.
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(out, "Every change was undone.\n");
}

TEST_F(RestoreAll, UndoesJournalAndSettingsKeepOtherKeys) {
  // One value exists before the tweak and its neighbour AllowAutoGameMode does not, so the undo
  // has to cover both ways back: writing the old number and deleting what was added.
  ops->put_reg(kGameBar, "AutoGameModeEnabled", RegDword{0});
  {
    // The engine goes out of scope before run(), so the command can learn of the two tweaks only
    // through the data folder.
    Engine e = engine();
    ASSERT_TRUE(apply_tweak(e, "game_mode_on"));
    ASSERT_TRUE(apply_tweak(e, "game_dvr_off"));
  }
  Config c = default_config();
  c.overrides["game_mode_on"] = true;
  c.theme = "dark";
  c.start_with_windows = true;
  c.not_games = {"x.exe"};
  ASSERT_TRUE(save_config(dir.path(), c));

  EXPECT_EQ(run(), 0);
  EXPECT_EQ(out, "Every change was undone.\n");
  // The value that was there returns to 0, and the one that was missing is removed again, not set
  // to some default.
  EXPECT_EQ(ops->get_reg(kGameBar, "AutoGameModeEnabled"), RegData{RegDword{0}});
  EXPECT_FALSE(ops->get_reg(kGameBar, "AllowAutoGameMode"));
  EXPECT_TRUE(engine().journal.empty());

  Config after = config();
  // The parts of the settings that choose tweaks are reset, while theme and not_games, which
  // belong to the user, survive.
  EXPECT_EQ(after.preset, "none");
  EXPECT_TRUE(after.overrides.empty());
  EXPECT_EQ(after.theme, "dark");
  EXPECT_EQ(after.not_games, c.not_games);
  // The task is gone, so the setting says so.
  EXPECT_FALSE(after.start_with_windows);
}

// A task that stays is not counted as a failed undo: the code is still 0 and the output has no
// line about it. The setting stays true because the task still exists, so the file keeps matching
// the machine.
TEST_F(RestoreAll, TaskThatCouldNotBeRemovedKeepsItsSettingSilently) {
  Config c = default_config();
  c.start_with_windows = true;
  ASSERT_TRUE(save_config(dir.path(), c));
  task_result = fail("access denied");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(out, "Every change was undone.\n");
  EXPECT_TRUE(config().start_with_windows);
}

// The three undo sources are worked through in a fixed order, session, then journal, then
// per-game, and each has its own wording. A failure in one must not stop the next, so three broken
// undos give three lines and a single exit code of 1.
TEST_F(RestoreAll, EachFailureHasItsLineAndTheCodeIsOne) {
  // A crashed session whose mouse cannot be put back.
  ASSERT_TRUE(save_session(dir.path(), {Entry{"shooter_mouse_accel_off", prior::Mouse{{6, 10, 1}}}}));
  // A journaled tweak whose undo fails.
  {
    Engine e = engine();
    ASSERT_TRUE(apply_tweak(e, "game_mode_on"));
  }
  // A per-game entry whose undo fails.
  PerGame store{{}, dir.path()};
  // The nullopt prior says the value did not exist before, so undoing means deleting it. The
  // per-game line therefore reports the delete error, and so does the one for game_mode_on, whose
  // values were missing too.
  ASSERT_TRUE(remember_per_game(store, "laptop_fast_gpu", "C:\\Games\\x.exe",
                                prior::Registry{kGpuPrefs, "C:\\Games\\x.exe", std::nullopt}));
  // Remembering an entry stores just the way back; the changed value itself is put into the fake
  // registry by hand, so that the later undo has something to delete.
  ops->put_reg(kGpuPrefs, "C:\\Games\\x.exe", RegSz{"GpuPreference=2;"});

  // The failures are switched on only after the set-up, because apply_tweak itself has to write to
  // the registry.
  ops->fail(FakeOp::set_mouse_params, "change mouse settings: denied");
  ops->fail(FakeOp::reg_write, "write registry value failed (5)");
  ops->fail(FakeOp::reg_delete, "delete registry value failed (5)");

  EXPECT_EQ(run(), 1);
  EXPECT_EQ(out,
            "could not restore: shooter_mouse_accel_off: change mouse settings: denied\n"
            "could not restore game_mode_on: delete registry value failed (5)\n"
            "could not restore per-game: laptop_fast_gpu (x.exe): delete registry value failed (5)\n");
  // What failed stays stored for a later attempt; the settings are saved anyway.
  EXPECT_TRUE(load_session(dir.path(), tweaks).has_value());
  // An entry may leave its file only once its undo has worked; dropping it on failure would lose
  // the old value for good.
  EXPECT_FALSE(engine().journal.empty());
  EXPECT_EQ(load_per_game(dir.path(), tweaks).entries.size(), 1u);
  EXPECT_EQ(config().preset, "none");

  // Once the machine lets it, a second run finishes the job.
  ops->clear_failures();
  // The second run works from the entries the first one kept, and it clears them.
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(out, "Every change was undone.\n");
  EXPECT_FALSE(load_session(dir.path(), tweaks).has_value());
  EXPECT_FALSE(ops->get_reg(kGpuPrefs, "C:\\Games\\x.exe"));
}

// With no journal and no per-game entries, the session step alone has to turn the exit code to 1
// and hold back the closing success line.
TEST_F(RestoreAll, SessionFailureAloneStillEndsWithOne) {
  ASSERT_TRUE(save_session(dir.path(), {Entry{"shooter_mouse_accel_off", prior::Mouse{{6, 10, 1}}}}));
  ops->fail(FakeOp::set_mouse_params, "change mouse settings: denied");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(out, "could not restore: shooter_mouse_accel_off: change mouse settings: denied\n");
}

// The name a file of the data folder was set aside under, or "".
std::string set_aside_name(const fs::path& dir, const std::string& file) {
  // Matches on the prefix alone, since the part after ".corrupt-" is not known beforehand. The
  // first match wins, so the folder should hold one such file per name.
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.starts_with(file + ".corrupt-")) return name;
  }
  return "";
}

// An undo file that could not be read held changes that are not undone now:
// each is reported and the run fails, while a readable one is still undone.
TEST_F(RestoreAll, UnreadableUndoFileIsSetAsideAndReported) {
  for (const char* file : {"journal.json", "session.json", "per_game.json"}) {
    SCOPED_TRACE(file);
    // Each round starts with an empty folder and a new fake machine; a file set aside in the round
    // before could otherwise be mistaken for this one's.
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    ops = std::make_shared<FakeOps>();
    ops->put_reg(kGameBar, "AutoGameModeEnabled", RegDword{0});
    // For the session and per-game rounds a valid journal is made as well, to show that it is
    // still undone. In the journal round the broken text would just overwrite it.
    if (std::string_view(file) != "journal.json") {
      Engine e = engine();
      ASSERT_TRUE(apply_tweak(e, "game_mode_on"));
    }
    // The text opens an object and an array and closes neither, so it cannot be parsed as JSON.
    testing::put_file(dir / file, "{\"entries\": [");
    EXPECT_EQ(run(), 1);
    const std::string aside = set_aside_name(dir.path(), file);
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(out, "could not restore: " + std::string(file) + " could not be read and was set aside as " + aside + "\n");
    // Setting aside has to keep the bytes as they were, under the new name, and the old name must
    // no longer hold them, or the next run would report the same file again.
    EXPECT_EQ(testing::file_text(dir / aside), "{\"entries\": [");
    EXPECT_NE(testing::file_text(dir / file), "{\"entries\": [");
    EXPECT_EQ(config().preset, "none");
    if (std::string_view(file) != "journal.json") {
      EXPECT_EQ(ops->get_reg(kGameBar, "AutoGameModeEnabled"), RegData{RegDword{0}});
    }
    // Reported once: the next run finds nothing left to undo.
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(out, "Every change was undone.\n");
  }
}

TEST_F(RestoreAll, SettingsThatCannotBeSavedAreAFailure) {
  fs::create_directories(dir / "config.json");  // a folder where the file goes
  EXPECT_EQ(run(), 1);
  // Only the beginning is compared, which leaves the rest of the error text open.
  EXPECT_TRUE(out.starts_with("could not save settings: cannot ")) << out;
  EXPECT_EQ(out.find("Every change was undone."), std::string::npos);
}

TEST_F(RestoreAll, RunningInstanceIsLeftAlone) {
  {
    Engine e = engine();
    ASSERT_TRUE(apply_tweak(e, "game_mode_on"));
  }
  Config c = default_config();
  ASSERT_TRUE(save_config(dir.path(), c));
  // The files and the change count are recorded just before the run, so that any write by the
  // refused command shows up as a difference.
  const std::string journal = testing::file_text(dir / "journal.json");
  const std::string settings = testing::file_text(dir / "config.json");
  const std::size_t changes = ops->changes.size();

  running = true;
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(out, "Vorflux is running; use Restore all in its window or quit it first\n");
  EXPECT_EQ(testing::file_text(dir / "journal.json"), journal);
  EXPECT_EQ(testing::file_text(dir / "config.json"), settings);
  EXPECT_EQ(ops->changes.size(), changes);
  // The check for another instance has to come before the other steps with effects: neither the
  // task nor the trace session may have been touched.
  EXPECT_TRUE(task_calls.empty());
  EXPECT_EQ(trace_stops, 0);
}

}  // namespace
}  // namespace vorflux

// The page's actions against the fake machine and a real data folder: the
// notices, the stored settings, the journal, the per-game store and the
// rechecks each sends.
#include "ui/actions.hpp"

#include <gtest/gtest.h>

#include "engine/printers.hpp"
#include "engine/undo_store.hpp"
#include "ui/ui_rig.hpp"
#include "util/exe_key.hpp"

namespace vorflux {
namespace {

using namespace std::chrono_literals;
using testing::FakeOp;
using testing::FakeOps;
using testing::kGameBar;
using testing::UiRig;
namespace ts = tweak_states;

// The four persistent tweaks "recommended" switches on in the test catalog.
const std::vector<std::string> kRecommendedPersistent = {"power_high_performance", "core_parking_off",
                                                         "game_mode_on", "windowed_flip_model"};

// Asks the engine directly, not through cached_tweak_state, whose answer can be seconds old.
TweakState live(UiRig& rig, std::string_view id) { return tweak_state(rig.ui.engine, id); }

// The nullopt says the value did not exist before the tweak, so undoing the entry deletes it. That
// is why tests make these entries fail through FakeOp::reg_delete.
PerGameEntry gpu_entry(std::string exe, std::string tweak = "laptop_fast_gpu") {
  return {std::move(tweak), exe, prior::Registry{testing::kDxPrefs, "C:\\Games\\" + exe, std::nullopt}};
}

// One round trip: four persistent tweaks and one per-game entry are in place, the switch undoes
// both kinds, and switching on again brings back the four tweaks.
TEST(UiActions, MasterSwitchOffUndoesEverythingAndOnAppliesAgain) {
  UiRig rig;
  rig.ops->put_reg(testing::kDxPrefs, "C:\\Games\\a.exe", RegSz{"GpuPreference=2;"});
  rig.ui.per_game->lock()->entries.push_back(gpu_entry("a.exe"));
  EXPECT_EQ(reconcile_persistent(rig.ui), 4u);
  for (const std::string& id : kRecommendedPersistent) EXPECT_EQ(live(rig, id), TweakState{ts::Applied{}}) << id;
  (void)rig.rechecks();

  master_switch_action(rig.ui, /*was_on=*/true);
  EXPECT_TRUE(rig.config().paused);
  // The flag is checked twice, in memory above and here as read back from the data folder.
  EXPECT_TRUE(load_config(rig.dir.path())->paused);
  EXPECT_TRUE(rig.ui.engine.journal.empty());
  EXPECT_TRUE(rig.ui.per_game->lock()->entries.empty());
  EXPECT_FALSE(rig.ops->get_reg(testing::kDxPrefs, "C:\\Games\\a.exe"));
  EXPECT_EQ(rig.notice_text(), "Optimization off. Windows is back to its own settings.");
  EXPECT_TRUE(rig.notice_ok());
  EXPECT_EQ(rig.ui.optimization_toggled_at, rig.now);
  EXPECT_GE(rig.rechecks(), 1);

  // Without this step both switches would happen at the same instant, and the last check would
  // pass even if switching on left optimization_toggled_at alone.
  rig.advance(1s);
  master_switch_action(rig.ui, /*was_on=*/false);
  EXPECT_FALSE(rig.config().paused);
  EXPECT_EQ(rig.notice_text(), "Optimization on. 4 system settings applied.");
  EXPECT_EQ(rig.ui.optimization_toggled_at, rig.now);
}

// The journal is empty here, so the failed per-game entry is the only source of an error. The
// entry has to stay in the store, since it holds what is needed to try the undo again.
TEST(UiActions, MasterSwitchOffKeepsAPerGameEntryThatCannotBeUndone) {
  UiRig rig;
  rig.ui.per_game->lock()->entries.push_back(gpu_entry("a.exe"));
  rig.ops->fail(FakeOp::reg_delete, "delete registry value failed (5)");
  master_switch_action(rig.ui, true);
  EXPECT_EQ(rig.notice_text(), "Could not undo: laptop_fast_gpu (a.exe): delete registry value failed (5)");
  EXPECT_FALSE(rig.notice_ok());
  EXPECT_EQ(rig.ui.per_game->lock()->entries.size(), 1u);
}

// Reconcile over every (wanted, state) pair: which call it makes and whether
// it counts.
struct ReconcileCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  bool enabled;
  std::function<void(UiRig&)> arrange;  // puts game_mode_on into a state
  TweakState before;
  TweakState after;
  // What reconcile_persistent returns: 1 when it applied or undid the tweak, 0 when it left it
  // alone.
  std::uint64_t count;
};

// Writes the wanted values straight into the fake registry. The engine has no journal entry for
// them, so the state is AlreadySet and not Applied.
void already_set(UiRig& rig) {
  rig.ops->put_reg(kGameBar, "AutoGameModeEnabled", RegDword{1});
  rig.ops->put_reg(kGameBar, "AllowAutoGameMode", RegDword{1});
}
// Applies through the engine first, so the tweak is journaled, then alters one of its two values.
// One differing value is enough for ChangedOutside.
void changed_outside(UiRig& rig) {
  ASSERT_TRUE(apply_tweak(rig.ui.engine, "game_mode_on"));
  rig.ops->put_reg(kGameBar, "AutoGameModeEnabled", RegDword{0});
}

class Reconcile : public ::testing::TestWithParam<ReconcileCase> {};

// With the preset "none" the override alone decides whether game_mode_on is wanted. Each case then
// expects exactly one recheck and no notice, also where nothing had to be done.
TEST_P(Reconcile, ActsOnlyWhereWantedAndLiveDiffer) {
  const ReconcileCase& c = GetParam();
  UiRig rig;
  c.arrange(rig);
  {
    // The inner scope gives the lock back before reconcile_persistent, which has to read this
    // config.
    auto cfg = rig.ui.config->lock();
    cfg->preset = "none";
    if (c.enabled) cfg->overrides["game_mode_on"] = true;
  }
  ASSERT_EQ(live(rig, "game_mode_on"), c.before);
  EXPECT_EQ(reconcile_persistent(rig.ui), c.count);
  EXPECT_EQ(live(rig, "game_mode_on"), c.after);
  EXPECT_EQ(rig.rechecks(), 1);
  EXPECT_FALSE(rig.ui.notice);
}

// Values found already set are left as they are, wanted or not, because the program did not put
// them there. A tweak changed from outside is acted on both ways: applied again when wanted,
// undone when not, and counted as 1 each time.
INSTANTIATE_TEST_SUITE_P(
    States, Reconcile,
    ::testing::Values(
        ReconcileCase{"enabled_not_applied", true, [](UiRig&) {}, ts::NotApplied{}, ts::Applied{}, 1},
        ReconcileCase{"enabled_already_set", true, already_set, ts::AlreadySet{}, ts::AlreadySet{}, 0},
        ReconcileCase{"disabled_already_set", false, already_set, ts::AlreadySet{}, ts::AlreadySet{}, 0},
        ReconcileCase{"enabled_changed_outside", true, changed_outside, ts::ChangedOutside{}, ts::Applied{}, 1},
        ReconcileCase{"disabled_changed_outside", false, changed_outside, ts::ChangedOutside{}, ts::NotApplied{}, 1},
        ReconcileCase{"disabled_applied", false,
                      [](UiRig& rig) { ASSERT_TRUE(apply_tweak(rig.ui.engine, "game_mode_on")); }, ts::Applied{},
                      ts::NotApplied{}, 1},
        ReconcileCase{"disabled_not_applied", false, [](UiRig&) {}, ts::NotApplied{}, ts::NotApplied{}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The plan switch fails once, for power_high_performance, and the registry writes fail for
// game_mode_on and windowed_flip_model. Of the four tweaks that leaves 4 - 1 - 2 = 1 applied. The
// notice keeps the first error; the later ones do not replace it.
TEST(UiActions, ReconcileShowsTheFirstErrorAndGoesOn) {
  UiRig rig;
  rig.ops->fail(FakeOp::set_active_scheme, "switch power plan failed (5)", 0, 1);
  rig.ops->fail(FakeOp::reg_write, "write registry value failed (5)");
  EXPECT_EQ(reconcile_persistent(rig.ui), 1u);  // core parking only
  EXPECT_EQ(rig.notice_text(), "Title of power_high_performance: switch power plan failed (5)");
  EXPECT_FALSE(rig.notice_ok());
}

// The actions that end with a success notice, against each kind of failure
// of one of their steps: the notice, its kind and what config.json holds.
enum class Row { master_off, master_on, first_run, preset, restore_all };
// The step that breaks: a tweak's plan switch, the writing of config.json, or the undo of one
// per-game entry.
enum class Fault { none, tweak, save, per_game };

// Puts the rig into a state the action has to change, so that expect_changed cannot pass on an
// action that did nothing. First run needs no setup, as it starts from a new data folder.
void arrange(UiRig& rig, Row row) {
  // Gives master off and restore all both kinds of work: four journaled tweaks and a per-game
  // entry whose registry value really exists.
  auto applied_with_a_game = [&] {
    ASSERT_EQ(reconcile_persistent(rig.ui), 4u);
    rig.ops->put_reg(testing::kDxPrefs, "C:\\Games\\a.exe", RegSz{"GpuPreference=2;"});
    rig.ui.per_game->lock()->entries.push_back(gpu_entry("a.exe"));
  };
  switch (row) {
    case Row::master_off: applied_with_a_game(); break;
    case Row::master_on: rig.ui.config->lock()->paused = true; break;
    case Row::first_run: break;
    case Row::preset: {
      auto c = rig.ui.config->lock();
      c->preset = "none";
      c->overrides["mouse_accel_off"] = true;
      break;
    }
    case Row::restore_all:
      applied_with_a_game();
      rig.ui.config->lock()->overrides["hags_on"] = true;
      break;
  }
  // Drops any notice left by the setup, so the one checked later comes from the action.
  rig.ui.notice.reset();
}

// Must run after arrange, whose own reconcile needs a working plan switch to reach its count of 4.
void inject(UiRig& rig, Fault fault) {
  switch (fault) {
    case Fault::none: break;
    case Fault::tweak: rig.ops->fail(FakeOp::set_active_scheme, "switch power plan failed (5)"); break;
    case Fault::save: rig.block_config_saves(); break;
    case Fault::per_game:
      // Only this entry fails: the fake refuses a registry root it does not know.
      rig.ui.per_game->lock()->entries.push_back(
          {"laptop_fast_gpu", "b.exe", prior::Registry{"HKXX\\Nowhere", "C:\\Games\\b.exe", std::nullopt}});
      break;
  }
}

// The flag passed to master_switch_action is what the switch showed before the click, so true
// turns optimization off and false turns it on.
void act(UiRig& rig, Row row) {
  switch (row) {
    case Row::master_off: master_switch_action(rig.ui, true); break;
    case Row::master_on: master_switch_action(rig.ui, false); break;
    case Row::first_run: first_run_action(rig.ui); break;
    case Row::preset: preset_action(rig.ui, "recommended"); break;
    case Row::restore_all: restore_all_action(rig.ui); break;
  }
}

// What the action changed in Config, in memory or as saved.
void expect_changed(Row row, const Config& c) {
  switch (row) {
    case Row::master_off: EXPECT_TRUE(c.paused); break;
    case Row::master_on: EXPECT_FALSE(c.paused); break;
    case Row::first_run: EXPECT_TRUE(c.first_run_done); break;
    case Row::preset:
      EXPECT_EQ(c.preset, "recommended");
      EXPECT_TRUE(c.overrides.empty());
      break;
    // The preset has to become "none" as well. With "recommended" still chosen, the next reconcile
    // would want the tweaks that were just undone and apply them again.
    case Row::restore_all:
      EXPECT_EQ(c.preset, "none");
      EXPECT_TRUE(c.overrides.empty());
      break;
  }
}

// Each case goes through arrange, inject and act on its own rig, then compares the notice, its
// kind, and the config in memory and on disk.
TEST(UiActions, SuccessIsShownOnlyWhenEveryStepSucceeded) {
  const std::string power = "Title of power_high_performance: switch power plan failed (5)";
  const std::string save = "Could not save settings: ";  // then the file system's text
  const std::string bad_entry = "laptop_fast_gpu (b.exe): unsupported registry root in HKXX\\Nowhere";
  struct Case {
    Row row;
    Fault fault;
    std::string notice;
    bool ok;
  };
  // The same broken plan switch gives two different names: the other actions come to
  // power_high_performance first, while restore all comes to core_parking_off first and reports
  // that one.
  const Case cases[] = {
      {Row::master_off, Fault::none, "Optimization off. Windows is back to its own settings.", true},
      {Row::master_off, Fault::tweak, power, false},
      {Row::master_off, Fault::save, save, false},
      {Row::master_off, Fault::per_game, "Could not undo: " + bad_entry, false},
      {Row::master_on, Fault::none, "Optimization on. 4 system settings applied.", true},
      {Row::master_on, Fault::tweak, power, false},
      {Row::master_on, Fault::save, save, false},
      {Row::first_run, Fault::none, "Done. 4 settings changed. Start a game to see the rest.", true},
      {Row::first_run, Fault::tweak, power, false},
      {Row::first_run, Fault::save, save, false},
      {Row::preset, Fault::none, "Preset applied. 4 system settings changed.", true},
      {Row::preset, Fault::tweak, power, false},
      {Row::preset, Fault::save, save, false},
      {Row::restore_all, Fault::none, "Every change was undone. Your PC is back to how it was.", true},
      {Row::restore_all, Fault::tweak, "Could not restore core_parking_off: switch power plan failed (5)",
       false},
      {Row::restore_all, Fault::save, save, false},
      {Row::restore_all, Fault::per_game, "Could not restore per-game: " + bad_entry, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << static_cast<int>(c.row) << ", fault "
                                    << static_cast<int>(c.fault));
    UiRig rig;
    arrange(rig, c.row);
    inject(rig, c.fault);
    act(rig, c.row);
    // Only the start of the notice is compared, since the rest is the file system's own text. With
    // saving blocked there is no readable config, so load_config returns nothing.
    if (c.fault == Fault::save) {
      EXPECT_TRUE(rig.notice_text().starts_with(c.notice)) << rig.notice_text();
      EXPECT_FALSE(load_config(rig.dir.path()));
    } else {
      EXPECT_EQ(rig.notice_text(), c.notice);
      const std::optional<Config> saved = load_config(rig.dir.path());
      ASSERT_TRUE(saved);
      // A tweak or per-game entry that failed does not hold back the settings: the change is on
      // disk all the same.
      expect_changed(c.row, *saved);
    }
    EXPECT_EQ(rig.notice_ok(), c.ok);
    // Checked for every case, so the change stays in memory even when it could not be saved.
    expect_changed(c.row, rig.config());
  }
}

// An empty journal and an empty store still count as success, and the leftover override is
// cleared.
TEST(UiActions, RestoreAllWithNothingToUndo) {
  UiRig rig;
  rig.ui.config->lock()->overrides["hags_on"] = true;
  restore_all_action(rig.ui);
  EXPECT_EQ(rig.notice_text(), "Every change was undone. Your PC is back to how it was.");
  EXPECT_TRUE(rig.notice_ok());
  // rechecks() counts those sent since it was last called, so the second half of this test expects
  // 1 again and not 2.
  EXPECT_EQ(rig.rechecks(), 1);

  rig.ui.config->lock()->overrides["hags_on"] = true;
  // With saving blocked, the preset and overrides still change in memory and the recheck still
  // goes out.
  rig.block_config_saves();
  restore_all_action(rig.ui);
  EXPECT_EQ(rig.config().preset, "none");
  EXPECT_TRUE(rig.config().overrides.empty());
  EXPECT_EQ(rig.rechecks(), 1);
}

// Every registry delete fails here, so both the journal entry and the per-game entry stay. The
// notice names the journal's failure, which comes before the per-game one.
TEST(UiActions, RestoreAllNamesTheFirstJournalFailure) {
  Catalog catalog = testing::test_catalog();
  // The value does not exist in the fake registry beforehand, so undoing this tweak means a
  // delete, the call that is made to fail.
  catalog.tweak.push_back(testing::make_tweak(
      "mpo_off", Scope::persistent,
      {action::Registry{"HKLM\\SOFTWARE\\Microsoft\\Windows\\Dwm", "OverlayTestMode", RegDword{5}}}));
  UiRig rig(catalog);
  ASSERT_TRUE(apply_tweak(rig.ui.engine, "mpo_off"));
  rig.ui.per_game->lock()->entries.push_back(gpu_entry("a.exe"));
  rig.ops->fail(FakeOp::reg_delete, "delete registry value failed (5)");
  restore_all_action(rig.ui);
  EXPECT_EQ(rig.notice_text(), "Could not restore mpo_off: delete registry value failed (5)");
  EXPECT_EQ(rig.ui.engine.journal.size(), 1u);
  EXPECT_EQ(rig.ui.per_game->lock()->entries.size(), 1u);
}

// The task is changed first and the setting is stored only after that worked. In the other order a
// refused task would leave a setting that says the opposite of what Windows does.
TEST(UiActions, StartWithWindowsIsStoredOnlyWhenTheTaskChanged) {
  UiRig rig;
  rig.task_result = fail("access denied");
  EXPECT_FALSE(toggle_start_with_windows(rig.ui, true));
  // One call with true: the change was tried once and not repeated after the failure.
  EXPECT_EQ(rig.task_calls, std::vector<bool>{true});
  EXPECT_FALSE(rig.config().start_with_windows);
  EXPECT_FALSE(load_config(rig.dir.path()));  // nothing saved
  EXPECT_EQ(rig.notice_text(), "Could not change start with Windows: access denied");

  rig.task_result = {};
  EXPECT_TRUE(toggle_start_with_windows(rig.ui, true));
  EXPECT_TRUE(load_config(rig.dir.path())->start_with_windows);
}

// The first-run button: done is stored whatever happens; a task failure is
// shown instead of the success notice.
TEST(UiActions, FirstRun) {
  struct Case {
    bool ticked;
    Status task;
    // The values the task function is expected to get. It stays empty when the box is not ticked:
    // the task is then not touched at all, not even to switch it off.
    std::vector<bool> calls;
    bool start_with_windows;
    const char* notice;
    bool ok;
  };
  const Case cases[] = {
      {true, {}, {true}, true, "Done. 4 settings changed. Start a game to see the rest.", true},
      {false, {}, {}, false, "Done. 4 settings changed. Start a game to see the rest.", true},
      {true, fail("schtasks failed (exit 1)"), {true}, false,
       "Could not change start with Windows: schtasks failed (exit 1)", false},
  };
  for (const Case& c : cases) {
    UiRig rig;
    rig.ui.first_run_start_with_windows = c.ticked;
    rig.task_result = c.task;
    first_run_action(rig.ui);
    EXPECT_EQ(rig.task_calls, c.calls);
    const Config saved = *load_config(rig.dir.path());
    EXPECT_TRUE(saved.first_run_done);
    EXPECT_EQ(saved.start_with_windows, c.start_with_windows);
    EXPECT_EQ(rig.notice_text(), c.notice);
    EXPECT_EQ(rig.notice_ok(), c.ok);
    // The tweaks are applied in all three cases, also when the task could not be changed.
    EXPECT_EQ(live(rig, "game_mode_on"), TweakState{ts::Applied{}});
  }
}

// The answer puts the program into one of two sets and leaves the other empty. The stored key is
// the file name in lower case: "D:\Stuff\Game.EXE" becomes "game.exe".
TEST(UiActions, NewAppAnswers) {
  for (bool is_game : {false, true}) {
    UiRig rig;
    {
      auto s = rig.ui.runtime_state->lock();
      s->new_app = NewAppCandidate{"Game", "D:\\Stuff\\Game.EXE", DetectedBy::large_3d_window, std::nullopt};
      // A value other than the default, so the check below can tell that the answer clears new_app
      // without touching the revision.
      s->revision = 7;
    }
    new_app_answer_action(rig.ui, exe_key("D:\\Stuff\\Game.EXE"), is_game);
    const Config c = *load_config(rig.dir.path());
    EXPECT_EQ(c.not_games, is_game ? std::set<std::string>{} : std::set<std::string>{"game.exe"});
    EXPECT_EQ(c.confirmed_games, is_game ? std::set<std::string>{"game.exe"} : std::set<std::string>{});
    auto s = rig.ui.runtime_state->lock();
    EXPECT_FALSE(s->new_app);
    EXPECT_EQ(s->revision, 7u);
    EXPECT_EQ(rig.rechecks(), 1);
  }
}

// The flag is what the page showed, and the opposite is stored: false saves true, then true saves
// false. This setting only affects the page, so there is nothing to recheck.
TEST(UiActions, AllSettingsFlipsWhatThePageShowedAndSendsNoRecheck) {
  UiRig rig;
  all_settings_action(rig.ui, false);
  EXPECT_TRUE(load_config(rig.dir.path())->show_all_settings);
  all_settings_action(rig.ui, true);
  EXPECT_FALSE(load_config(rig.dir.path())->show_all_settings);
  EXPECT_EQ(rig.rechecks(), 0);
}

TEST(UiActions, SaveFailureIsANotice) {
  UiRig rig;
  rig.block_config_saves();
  set_close_to_tray(rig.ui, false);
  EXPECT_FALSE(rig.config().close_to_tray);  // kept in memory
  EXPECT_TRUE(rig.notice_text().starts_with("Could not save settings: ")) << rig.notice_text();
}

// One lookup fills the cache and later ones are served from it. The clock is the rig's own, so the
// test can step right up to the limit: 4.9 s and 5.0 s still give the old answer, 5.1 s reads
// again.
TEST(UiActions, StatusCacheLivesFiveSeconds) {
  UiRig rig;
  // Counts the registry reads made so far; an unchanged count shows that a lookup was answered
  // from the cache.
  auto reads = [&] { return std::count_if(rig.ops->calls.begin(), rig.ops->calls.end(),
                                          [](FakeOp op) { return op == FakeOp::reg_read; }); };
  EXPECT_EQ(cached_tweak_state(rig.ui, "game_mode_on"), TweakState{ts::NotApplied{}});
  const auto built = reads();
  EXPECT_GT(built, 0);
  // The machine's facts are read once for the whole pass.
  EXPECT_EQ(std::count(rig.ops->calls.begin(), rig.ops->calls.end(), FakeOp::system_info), 1);
  already_set(rig);  // from outside the program
  rig.advance(4900ms);
  EXPECT_EQ(cached_tweak_state(rig.ui, "game_mode_on"), TweakState{ts::NotApplied{}});
  rig.advance(100ms);  // exactly 5.0 s
  EXPECT_EQ(cached_tweak_state(rig.ui, "game_mode_on"), TweakState{ts::NotApplied{}});
  EXPECT_EQ(reads(), built);
  rig.advance(100ms);
  EXPECT_EQ(cached_tweak_state(rig.ui, "game_mode_on"), TweakState{ts::AlreadySet{}});
  // An id that is not in the catalog gives NotApplied and not an error.
  EXPECT_EQ(cached_tweak_state(rig.ui, "unknown_id"), TweakState{ts::NotApplied{}});

  // Reconcile unsets it: the next lookup reads live values at once.
  rig.ui.config->lock()->preset = "none";
  // The cache still holds AlreadySet and the clock does not move from here on, so the NotApplied
  // below can come only from reconcile having dropped the cache.
  rig.ops->put_reg(kGameBar, "AutoGameModeEnabled", RegDword{0});
  (void)reconcile_persistent(rig.ui);
  EXPECT_EQ(cached_tweak_state(rig.ui, "game_mode_on"), TweakState{ts::NotApplied{}});
}

// Switch × preset choice: which override is stored.
TEST(UiActions, SwitchOverrideRule) {
  // An override is stored only where the switch differs from the preset. Turning game_mode_on off
  // stores false; turning it on again matches "recommended", so the entry is erased and not stored
  // as true. For hags_on, which the preset leaves off, it is the other way round.
  struct Case {
    const char* tweak;  // game_mode_on is chosen by "recommended", hags_on by none
    bool on;
    std::optional<bool> before;
    std::optional<bool> after;
  };
  const Case cases[] = {
      {"game_mode_on", false, {}, false},  {"game_mode_on", true, false, {}},
      {"game_mode_on", true, {}, {}},      {"hags_on", true, {}, true},
      {"hags_on", false, true, {}},        {"hags_on", false, {}, {}},
  };
  // Kept in a variable because the Tweak reference taken in the loop points into it.
  const Catalog catalog = testing::test_catalog();
  for (const Case& c : cases) {
    const Tweak& t = *std::find_if(catalog.tweak.begin(), catalog.tweak.end(),
                                   [&](const Tweak& x) { return x.id == c.tweak; });
    Config config = default_config();
    if (c.before) config.overrides[t.id] = *c.before;
    set_switch_override(config, t, c.on);
    auto it = config.overrides.find(t.id);
    // A missing entry is turned into nullopt, which keeps "no override" apart from a stored false.
    EXPECT_EQ(it == config.overrides.end() ? std::nullopt : std::optional<bool>(it->second), c.after)
        << c.tweak << " on=" << c.on;
  }
}

// The reference points into the rig's own catalog and is valid only as long as the rig. An unknown
// id throws, as there is no tweak to refer to.
const Tweak& tweak_of(UiRig& rig, std::string_view id) {
  for (const Tweak& t : rig.ui.engine.catalog.tweak)
    if (t.id == id) return t;
  throw std::runtime_error("no tweak");
}

// The preset does not choose hags_on, so switching it on stores an override. A persistent tweak is
// applied within the same action and does not wait for a game.
TEST(UiActions, PersistentSwitchReconciles) {
  UiRig rig;
  tweak_switch_action(rig.ui, tweak_of(rig, "hags_on"), true);
  EXPECT_EQ(live(rig, "hags_on"), TweakState{ts::Applied{}});
  EXPECT_EQ(load_config(rig.dir.path())->overrides, (std::map<std::string, bool>{{"hags_on", true}}));
  EXPECT_EQ(rig.rechecks(), 1);
}

// Switching a session tweak on applies nothing by itself: the journal stays empty, no per-game
// file is written, and only the recheck goes out.
TEST(UiActions, SessionSwitchOnOnlyRechecks) {
  UiRig rig;
  tweak_switch_action(rig.ui, tweak_of(rig, "game_priority_high"), true);
  EXPECT_FALSE(std::filesystem::exists(rig.dir / "per_game.json"));
  EXPECT_EQ(rig.rechecks(), 1);
  EXPECT_TRUE(rig.ui.engine.journal.empty());
}

// Switching a session tweak off undoes its per-game entries newest first,
// keeps the failed ones in their order, always saves and shows the first
// (newest) failure.
TEST(UiActions, SessionSwitchOffUndoesItsPerGameEntries) {
  UiRig rig;
  {
    auto s = rig.ui.per_game->lock();
    // b.exe belongs to another tweak and must be left alone. The undo goes d, c, a, so the two
    // failures keep d and c, and only a leaves the list.
    s->entries = {gpu_entry("a.exe"), gpu_entry("b.exe", "other"), gpu_entry("c.exe"), gpu_entry("d.exe")};
  }
  rig.ops->fail(FakeOp::reg_delete, "delete failed (5)", /*skip=*/0, /*times=*/2);  // d, then c fail
  tweak_switch_action(rig.ui, tweak_of(rig, "laptop_fast_gpu"), false);
  const std::vector<PerGameEntry> kept = {gpu_entry("b.exe", "other"), gpu_entry("c.exe"), gpu_entry("d.exe")};
  EXPECT_EQ(rig.ui.per_game->lock()->entries, kept);
  // The file has to match the shortened list, so a failed undo does not stop the save.
  const std::string saved = testing::file_text(rig.dir / "per_game.json");
  EXPECT_EQ(saved, per_game_json(kept));
  EXPECT_EQ(rig.notice_text(), "Could not undo: laptop_fast_gpu (d.exe): delete failed (5)");
  EXPECT_EQ(rig.rechecks(), 1);
}

// With no entry for the tweak there is nothing to undo and no notice, but per_game.json is written
// all the same.
TEST(UiActions, SessionSwitchOffWithNoEntryStillSaves) {
  UiRig rig;
  tweak_switch_action(rig.ui, tweak_of(rig, "laptop_fast_gpu"), false);
  EXPECT_TRUE(std::filesystem::exists(rig.dir / "per_game.json"));
  EXPECT_FALSE(rig.ui.notice);
  EXPECT_EQ(rig.rechecks(), 1);
}

TEST(UiActions, LinksOpenOnlyForHttps) {
  UiRig rig;
  for (const char* url : {"http://example.com", "https:/", "", "file:///c:/x", "HTTPS://x"})
    open_https_url(rig.ui, url);
  EXPECT_TRUE(rig.opened.empty());
  open_https_url(rig.ui, "https://learn.microsoft.com/x");
  EXPECT_EQ(rig.opened, std::vector<std::string>{"https://learn.microsoft.com/x"});
  EXPECT_FALSE(rig.ui.notice);
  rig.link_result = fail("the desktop shell is not running");
  open_https_url(rig.ui, "https://x");
  EXPECT_EQ(rig.notice_text(), "Could not open the link: the desktop shell is not running");
}

}  // namespace
}  // namespace vorflux

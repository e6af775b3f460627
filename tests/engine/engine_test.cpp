// The tweak engine against the fake machine and a real data folder.
#include <gtest/gtest.h>

#include "engine/printers.hpp"

#include "engine/engine.hpp"
#include "support/temp_dir.hpp"
#include "engine/test_catalog.hpp"
#include "engine/undo_store.hpp"
#include "support/fake_ops.hpp"

namespace vorflux {
namespace {

using testing::FakeOp;
using testing::FakeOps;
using testing::kGameBar;
namespace fs = std::filesystem;

// Each test gets its own fake machine, temporary folder and engine. The member order is a rule:
// open_engine takes ops and dir.path(), and members are initialised in the order they are
// declared. The engine is given the same FakeOps object that the test holds, so values and
// failures set on ops later reach it without reopening.
class EngineTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeOps> ops = std::make_shared<FakeOps>();
  testing::TempDir dir;
  Engine engine = open_engine(testing::test_catalog(), ops, dir.path());

  // Returns a reference into the engine's own catalog, so a test that wants to alter a tweak for
  // itself has to copy it first. The throw makes a misspelt id fail the test at once.
  Tweak& tweak(std::string_view id) {
    for (Tweak& t : engine.catalog.tweak)
      if (t.id == id) return t;
    throw std::runtime_error("no tweak");
  }
  // Reads the folder afresh instead of looking at engine.journal, so comparing the two shows
  // whether memory and disk agree.
  std::vector<Entry> on_disk() { return load_journal(dir.path(), engine.catalog.tweak); }
};

// game_mode_on is in the "recommended" preset and game_priority_high only in "competitive", so the
// default config gives one of each answer. The overrides then flip both, which shows that an
// override wins in either direction.
TEST_F(EngineTest, TweakEnabledByOverrideThenPreset) {
  Config c = default_config();
  EXPECT_TRUE(tweak_enabled(c, tweak("game_mode_on")));
  EXPECT_FALSE(tweak_enabled(c, tweak("game_priority_high")));
  c.overrides["game_mode_on"] = false;
  c.overrides["game_priority_high"] = true;
  EXPECT_FALSE(tweak_enabled(c, tweak("game_mode_on")));
  EXPECT_TRUE(tweak_enabled(c, tweak("game_priority_high")));
  // Without overrides the preset alone decides, and no tweak in the test catalog lists a preset
  // called "none".
  c.overrides.clear();
  c.preset = "none";
  for (const Tweak& t : engine.catalog.tweak) EXPECT_FALSE(tweak_enabled(c, t)) << t.id;
}

TEST_F(EngineTest, RequirementsInTheirOrder) {
  // A copy, because form, cpu and min_build are rewritten below and the engine's catalog must keep
  // its own values.
  Tweak t = tweak("game_mode_on");
  // Puts the given machine into the fake and flattens the result to a string, where "" means that
  // the requirements are met.
  auto reason = [&](SystemInfo info) -> std::string {
    ops->info = info;
    auto r = check_requirements(engine, t);
    return r ? "" : r.error();
  };
  const SystemInfo laptop_plain{"cpu", 22631, true, false, false};
  const SystemInfo desktop_plain{"cpu", 22631, false, false, false};
  // Three requirements are set that the laptop breaks together, so the message shows which check
  // comes first. Lifting them one at a time gives the order: form, then CPU, then build.
  t.form = FormFactor::desktop;
  t.cpu = CpuKind::hybrid;
  t.min_build = 30000;
  EXPECT_EQ(reason(laptop_plain), "Desktop PCs only");
  t.form = FormFactor::laptop;
  EXPECT_EQ(reason(desktop_plain), "Laptops only");
  t.form = FormFactor::any;
  EXPECT_EQ(reason(desktop_plain), "Only for CPUs with performance and efficiency cores");
  t.cpu = CpuKind::split_cache;
  EXPECT_EQ(reason(desktop_plain), "Only for CPUs with 3D V-Cache on one of two dies");
  EXPECT_EQ(reason(SystemInfo{"cpu", 22631, false, true, false}), "Needs a newer Windows version");
  EXPECT_EQ(reason(SystemInfo{"cpu", 0, false, true, false}), "");  // unknown build passes
  // The lowest build is inclusive: 22631 against 22631 passes.
  t.min_build = 22631;
  t.cpu = CpuKind::any;
  EXPECT_EQ(reason(desktop_plain), "");

  Tweak plan = tweak("power_high_performance");
  ops->schemes.erase(FakeOps::kHighPerformance);
  auto r = check_requirements(engine, plan);
  EXPECT_EQ(r, Status(fail("This power plan is not available on this PC")));
  // An entry for the tweak lifts the missing plan check. A tweak that has already been applied can
  // therefore still get through to its undo when the plan has since gone.
  engine.journal.push_back(Entry{plan.id, prior::PowerScheme{FakeOps::kBalanced}});
  EXPECT_TRUE(check_requirements(engine, plan).has_value());
}

// The hook runs just ahead of each change on the fake and reads the journal file: one entry before
// the first change, two before the second. With the order reversed, a crash between change and
// save would lose the old value for good.
TEST_F(EngineTest, ApplyRecordsEachPriorOnDiskBeforeItsChange) {
  int changes = 0;
  ops->before_change = [&](const testing::FakeCall&) {
    // The journal on disk already holds the prior of the change about to be made.
    EXPECT_EQ(on_disk().size(), static_cast<std::size_t>(changes + 1));
    ++changes;
  };
  // One value exists and the other does not, so the two priors differ: 0 for AllowAutoGameMode and
  // nullopt for AutoGameModeEnabled.
  ops->put_reg(kGameBar, "AllowAutoGameMode", RegDword{0});
  ASSERT_TRUE(apply_tweak(engine, "game_mode_on").has_value());
  // The hook expects one more entry per change, which no longer holds once the second apply starts
  // by undoing.
  ops->before_change = nullptr;
  EXPECT_EQ(changes, 2);
  const std::vector<Entry> expected{
      {"game_mode_on", prior::Registry{kGameBar, "AutoGameModeEnabled", std::nullopt}},
      {"game_mode_on", prior::Registry{kGameBar, "AllowAutoGameMode", RegData{RegDword{0}}}}};
  EXPECT_EQ(engine.journal, expected);
  EXPECT_EQ(on_disk(), expected);
  EXPECT_EQ(std::get<tweak_states::Applied>(tweak_state(engine, "game_mode_on")), tweak_states::Applied{});

  // Applying again undoes first: one fresh entry per action.
  ASSERT_TRUE(apply_tweak(engine, "game_mode_on").has_value());
  EXPECT_EQ(engine.journal, expected);
  // The delete comes from the undo inside the second apply. AutoGameModeEnabled had no value
  // before and is removed again, while AllowAutoGameMode is put back by writing 0.
  EXPECT_EQ(ops->change_count(FakeOp::reg_delete), 1);

  ASSERT_TRUE(undo_tweak(engine, "game_mode_on").has_value());
  EXPECT_TRUE(engine.journal.empty());
  EXPECT_TRUE(on_disk().empty());
  EXPECT_EQ(ops->get_reg(kGameBar, "AutoGameModeEnabled"), std::nullopt);
  EXPECT_EQ(ops->get_reg(kGameBar, "AllowAutoGameMode"), RegData{RegDword{0}});
}

// Each refusal comes before the engine touches anything, so neither a change on the machine nor a
// journal file may result. keep_awake is refused for its session scope, and the power plan because
// the machine is turned into a laptop.
TEST_F(EngineTest, ApplyRefusals) {
  EXPECT_EQ(apply_tweak(engine, "nope"), Status(fail("unknown tweak")));
  EXPECT_EQ(apply_tweak(engine, "keep_awake"), Status(fail("applied automatically while a game runs")));
  ops->info.laptop = true;
  EXPECT_EQ(apply_tweak(engine, "power_high_performance"), Status(fail("Desktop PCs only")));
  EXPECT_TRUE(ops->changes.empty());
  EXPECT_FALSE(fs::exists(dir / "journal.json"));
}

TEST_F(EngineTest, SecondActionFailingRollsTheFirstBack) {
  // The skip lets the first registry write through, so AutoGameModeEnabled is really written
  // before AllowAutoGameMode fails and there is something to roll back.
  ops->fail(FakeOp::reg_write, "write registry value failed (5)", /*skip=*/1);
  auto r = apply_tweak(engine, "game_mode_on");
  EXPECT_EQ(r, Status(fail("write registry value failed (5)")));
  EXPECT_TRUE(engine.journal.empty());
  EXPECT_TRUE(on_disk().empty());
  // The file stays behind with no entries in it: the priors were saved before the changes, and the
  // rollback saved the shortened journal.
  EXPECT_TRUE(fs::exists(dir / "journal.json"));
  EXPECT_EQ(ops->get_reg(kGameBar, "AutoGameModeEnabled"), std::nullopt);
  EXPECT_EQ(ops->get_reg(kGameBar, "AllowAutoGameMode"), std::nullopt);
}

TEST_F(EngineTest, RollbackKeepsLastingEntriesWhoseUndoFailed) {
  ops->fail(FakeOp::reg_write, "write registry value failed (5)", /*skip=*/1);
  // Both values were absent, so undoing either means a delete. With deletes failing too, the
  // rollback cannot finish.
  ops->fail(FakeOp::reg_delete, "delete registry value failed (5)");
  // An entry of another tweak, which the rollback has to leave alone and in its place.
  engine.journal.push_back(Entry{"mouse_accel_off", prior::Mouse{{6, 10, 1}}});
  EXPECT_EQ(apply_tweak(engine, "game_mode_on"), Status(fail("write registry value failed (5)")));
  // Both new entries failed to undo (the failing action's own prior included) and stay.
  const std::vector<Entry> expected{{"mouse_accel_off", prior::Mouse{{6, 10, 1}}},
                                    {"game_mode_on", prior::Registry{kGameBar, "AutoGameModeEnabled", std::nullopt}},
                                    {"game_mode_on", prior::Registry{kGameBar, "AllowAutoGameMode", std::nullopt}}};
  EXPECT_EQ(engine.journal, expected);

  // A passing kind is dropped even when its undo failed.
  Engine e2 = open_engine(testing::test_catalog(), ops, dir.path());
  // Pairs a passing action with a lasting one, with the passing one first so that it is in effect
  // when the registry write fails.
  e2.catalog.tweak.push_back(testing::make_tweak(
      "awake_then_write", Scope::persistent, {action::KeepAwake{}, action::Registry{kGameBar, "X", RegDword{1}}}));
  // e2 opens the same folder as the first engine, so its journal is emptied to start from a known
  // state.
  e2.journal.clear();
  ops->clear_failures();
  ops->fail(FakeOp::reg_write, "write registry value failed (5)");
  // The first request, made by the apply, passes; the next one, made by the rollback, fails.
  ops->fail(FakeOp::keep_awake_request, "cannot change sleep settings", /*skip=*/1);
  EXPECT_EQ(apply_tweak(e2, "awake_then_write"), Status(fail("write registry value failed (5)")));
  EXPECT_TRUE(e2.journal.empty());
}

TEST_F(EngineTest, UndoKeepsFailedEntriesNewestFirst) {
  // The two game_mode_on entries have another tweak's entry between them, so the result shows both
  // the order of the undo and what happens to entries that are not part of it.
  engine.journal = {{"game_mode_on", prior::Registry{kGameBar, "AutoGameModeEnabled", RegData{RegDword{0}}}},
                    {"mouse_accel_off", prior::Mouse{{6, 10, 1}}},
                    {"game_mode_on", prior::Registry{kGameBar, "AllowAutoGameMode", RegData{RegDword{0}}}}};
  ops->fail(FakeOp::reg_write, "write registry value failed (5)");
  auto r = undo_tweak(engine, "game_mode_on");
  EXPECT_EQ(r, Status(fail("write registry value failed (5)")));
  // The undo goes from the newest entry back, and failed entries are put behind the untouched ones
  // in the order they were tried. Auto, mouse, Allow thus becomes mouse, Allow, Auto.
  const std::vector<Entry> expected{
      {"mouse_accel_off", prior::Mouse{{6, 10, 1}}},
      {"game_mode_on", prior::Registry{kGameBar, "AllowAutoGameMode", RegData{RegDword{0}}}},
      {"game_mode_on", prior::Registry{kGameBar, "AutoGameModeEnabled", RegData{RegDword{0}}}}};
  EXPECT_EQ(engine.journal, expected);
  EXPECT_EQ(on_disk(), expected);

  // The save error comes before the undo error.
  fs::create_directories(dir / "journal.json.tmp");
  auto saved = undo_tweak(engine, "game_mode_on");
  ASSERT_FALSE(saved.has_value());
  EXPECT_TRUE(saved.error().starts_with("cannot write ")) << saved.error();
}

TEST_F(EngineTest, UndoAllByNewestEntryAndKeepsGoing) {
  // With an empty journal there is nothing to undo, and no journal file is created either.
  EXPECT_TRUE(undo_all(engine).empty());
  EXPECT_FALSE(fs::exists(dir / "journal.json"));

  // Gives this value a prior of 0, so that its undo can be seen at the end as a written value.
  ops->put_reg(kGameBar, "AutoGameModeEnabled", RegDword{0});
  ASSERT_TRUE(apply_tweak(engine, "game_mode_on").has_value());
  ASSERT_TRUE(apply_tweak(engine, "mouse_accel_off").has_value());
  EXPECT_FALSE(apply_tweak(engine, "core_parking_off").has_value());  // no such setting on the fake yet
  ops->set_power_value(FakeOps::kBalanced, testing::kProcessorGroup, testing::kCoreParkingMin, {5, 7});
  ASSERT_TRUE(apply_tweak(engine, "core_parking_off").has_value());
  // Drops the calls made by the applies, so that calls[0] below is the first call of undo_all.
  ops->calls.clear();
  // The failure hits the tweak in the middle. Game mode comes after it and must still be restored,
  // while the mouse entry stays in the journal for another try.
  ops->fail(FakeOp::set_mouse_params, "change mouse settings: denied");
  auto failures = undo_all(engine);
  EXPECT_EQ(failures, (std::vector<TweakFailure>{{"mouse_accel_off", "change mouse settings: denied"}}));
  // core_parking_off (newest) first, then the mouse, then game mode.
  ASSERT_GE(ops->calls.size(), 3u);
  EXPECT_EQ(ops->calls[0], FakeOp::write_power_setting);
  EXPECT_EQ(engine.journal.size(), 1u);
  EXPECT_EQ(engine.journal[0].tweak, "mouse_accel_off");
  EXPECT_EQ(ops->get_reg(kGameBar, "AutoGameModeEnabled"), RegData{RegDword{0}});
}

TEST_F(EngineTest, StateOfEveryKind) {
  auto state = [&](std::string_view id) { return tweak_state(engine, id); };
  EXPECT_EQ(state("nope"), TweakState{tweak_states::Unavailable{"unknown"}});
  EXPECT_EQ(state("keep_awake"), TweakState{tweak_states::Session{}});
  // This tweak is also session scoped, yet the answer is Unavailable: on a machine that is no
  // laptop, the requirements come before the Session answer.
  EXPECT_EQ(state("power_mode_best"), TweakState{tweak_states::Unavailable{"Laptops only"}});

  // Already in place before the program did anything.
  ops->put_reg(kGameBar, "AutoGameModeEnabled", RegDword{1});
  ops->put_reg(kGameBar, "AllowAutoGameMode", RegDword{1});
  EXPECT_EQ(state("game_mode_on"), TweakState{tweak_states::AlreadySet{}});
  ops->put_reg(kGameBar, "AllowAutoGameMode", RegSz{"1"});  // another kind of value is no match
  EXPECT_EQ(state("game_mode_on"), TweakState{tweak_states::NotApplied{}});
  ASSERT_TRUE(apply_tweak(engine, "game_mode_on").has_value());
  EXPECT_EQ(state("game_mode_on"), TweakState{tweak_states::Applied{}});
  // One of two actions out of place is enough. The journal entries make the difference: the same
  // mismatch without them was NotApplied a few lines above.
  ops->put_reg(kGameBar, "AutoGameModeEnabled", RegDword{0});
  EXPECT_EQ(state("game_mode_on"), TweakState{tweak_states::ChangedOutside{}});
  ops->fail(FakeOp::reg_read, "open registry key failed (5)");
  // The value is right again, so the failed read is the sole reason left for ChangedOutside.
  ops->put_reg(kGameBar, "AutoGameModeEnabled", RegDword{1});
  EXPECT_EQ(state("game_mode_on"), TweakState{tweak_states::ChangedOutside{}});  // a failed read is no match
  ops->clear_failures();

  // Power plans compare without regard to case; a missing plan blocks only unjournaled tweaks.
  ops->active = "8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C";
  EXPECT_EQ(state("power_high_performance"), TweakState{tweak_states::AlreadySet{}});
  ops->schemes.erase(FakeOps::kHighPerformance);
  ops->active = FakeOps::kBalanced;
  EXPECT_EQ(state("power_high_performance"),
            TweakState{tweak_states::Unavailable{"This power plan is not available on this PC"}});
  // The entry lifts the missing plan check, and as Balanced is active instead of the tweak's plan,
  // the state becomes ChangedOutside.
  engine.journal.push_back(Entry{"power_high_performance", prior::PowerScheme{FakeOps::kBalanced}});
  EXPECT_EQ(state("power_high_performance"), TweakState{tweak_states::ChangedOutside{}});

  // A power setting without dc ignores the battery value.
  ops->set_power_value(FakeOps::kBalanced, testing::kProcessorGroup, testing::kCoreParkingMin, {100, 3});
  EXPECT_EQ(state("core_parking_off"), TweakState{tweak_states::AlreadySet{}});
  EXPECT_EQ(state("mouse_accel_off"), TweakState{tweak_states::NotApplied{}});
  // The third number decides here: 0 counts as acceleration off although 6 and 10 stand before it.
  ops->mouse = {6, 10, 0};
  EXPECT_EQ(state("mouse_accel_off"), TweakState{tweak_states::AlreadySet{}});

  // A field list: the entry's value, case-sensitive; a number value is no match.
  ops->put_reg(testing::kDxPrefs, "DirectXUserGlobalSettings", RegSz{"VRROptimizeEnable=0; SwapEffectUpgradeEnable = 1"});
  EXPECT_EQ(state("windowed_flip_model"), TweakState{tweak_states::AlreadySet{}});
  ops->put_reg(testing::kDxPrefs, "DirectXUserGlobalSettings", RegDword{1});
  EXPECT_EQ(state("windowed_flip_model"), TweakState{tweak_states::NotApplied{}});
  ops->info.build = 19045;
  EXPECT_EQ(state("windowed_flip_model"), TweakState{tweak_states::Unavailable{"Needs a newer Windows version"}});
}

// The entry from the first apply lets the second one past the requirement check. That one undoes
// first, which makes Balanced active and empties the journal, and then fails on the deleted plan.
// The message starts with a small letter, unlike the one from check_requirements, so it comes from
// the later step.
TEST_F(EngineTest, ReapplyingAPlanThatWasDeleted) {
  ASSERT_TRUE(apply_tweak(engine, "power_high_performance").has_value());
  ops->active = FakeOps::kHighPerformance;
  ops->schemes.erase(FakeOps::kHighPerformance);
  EXPECT_EQ(apply_tweak(engine, "power_high_performance"),
            Status(fail("this power plan is not available on this PC")));
  EXPECT_TRUE(engine.journal.empty());
  EXPECT_EQ(ops->active, FakeOps::kBalanced);  // undone before the new attempt
}

TEST_F(EngineTest, ACorruptJournalIsSetAside) {
  // Text that stops in the middle of the list. The engine starts with an empty journal, and the
  // renamed file keeps the damaged text from being overwritten by the next save.
  testing::put_file(dir / "journal.json", "{\"entries\": [");
  Engine e = open_engine(testing::test_catalog(), ops, dir.path());
  EXPECT_TRUE(e.journal.empty());
  EXPECT_FALSE(fs::exists(dir / "journal.json"));
  EXPECT_EQ(testing::count_prefixed(dir.path(), "journal.json.corrupt-"), 1);
}

TEST_F(EngineTest, AnUnreadableJournalBlocksEveryChange) {
  // A directory under the journal's name makes the read itself fail, which says nothing about the
  // contents. It is therefore not set aside like a corrupt file; the engine opens but refuses
  // changes, since a save could replace priors it has not seen.
  fs::create_directories(dir / "journal.json");
  Engine e = open_engine(testing::test_catalog(), ops, dir.path());
  auto r = apply_tweak(e, "game_mode_on");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("could not save undo information, nothing was changed: cannot read journal.json: "))
      << r.error();
  EXPECT_TRUE(ops->changes.empty());
  EXPECT_TRUE(fs::is_directory(dir / "journal.json"));
}

}  // namespace
}  // namespace vorflux

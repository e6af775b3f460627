// Applying and restoring single actions against the fake machine.
#include <gtest/gtest.h>

#include "engine/printers.hpp"

#include <functional>
#include <map>
#include <tuple>

#include "engine/apply.hpp"
#include "engine/test_catalog.hpp"
#include "support/fake_ops.hpp"

namespace vorflux {
namespace {

using testing::FakeOp;
using testing::FakeOps;
using testing::kDxPrefs;
using testing::kGameBar;

constexpr std::uint32_t kGamePid = 100;
const GameTarget kGame{"C:\\Games\\Shooter\\Game.EXE", kGamePid};

// Stores priors in memory, or fails.
class MemorySink : public PriorSink {
 public:
  std::vector<Prior> priors;
  std::optional<std::string> failure;
  std::function<void()> on_record;
  // The callback runs before the failure check, so a test can look at the machine at the moment of
  // storing even when the storing then fails. A failed call adds nothing to priors.
  Status record(const Prior& p) override {
    if (on_record) on_record();
    if (failure) return fail(*failure);
    priors.push_back(p);
    return {};
  }
};

// What the fake machine looks like, for before/after comparisons. Keys
// without values are left out: a key that a write created stays, as on
// Windows.
struct Machine {
  std::map<std::string, std::map<std::string, RegData>> registry;
  std::string active;
  std::map<std::string, PowerValues> power;
  std::string mode;
  MouseParams mouse{};
  std::map<std::uint32_t, std::tuple<PriorityClass, std::optional<bool>, std::vector<std::uint32_t>>> processes;
  bool awake = false;
  // Compares all fields, so a field added to Machine joins the comparison without more code, but
  // machine() has to fill it.
  bool operator==(const Machine&) const = default;
};

Machine machine(FakeOps& ops) {
  // This named local holds the lock until the function returns, so the snapshot is taken in one
  // piece. The result is a copy and stays as it is when ops changes later.
  auto held = ops.lock();
  Machine m;
  for (const auto& [key, values] : ops.registry) {
    if (values.empty()) continue;
    for (const auto& [name, data] : values) m.registry[key][name] = data;
  }
  m.active = ops.active;
  m.power = ops.power_settings;
  m.mode = ops.mode;
  m.mouse = ops.mouse;
  for (const auto& [pid, p] : ops.processes) m.processes[pid] = {p.priority, p.throttling, p.cpu_sets};
  m.awake = !ops.awake_threads.empty();
  return m;
}

// Two caches of 32 MB and 96 MB, eight sets each: largest_cache picks 8-15.
void split_cache_cpu(FakeOps& ops) {
  // Sizes are in KB: 32768 / 1024 = 32 MB for ids 0 to 7, and 98304 / 1024 = 96 MB for ids 8 to
  // 15. The third field tells the two caches apart.
  for (std::uint32_t i = 0; i < 16; ++i)
    ops.cpu_sets.push_back(CpuSetInfo{i, i < 8 ? 32768u : 98304u, static_cast<std::uint8_t>(i < 8 ? 0 : 1), 0});
}

struct RoundTrip {
  const char* what;
  Action action;
  std::function<void(FakeOps&)> setup;
  // Must be set: the round trip calls it without a check, and calling an empty std::function
  // throws. setup, in contrast, may be null.
  std::function<void(FakeOps&)> check_applied;  // the change is in place
};

std::vector<RoundTrip> round_trips() {
  // Captured by value in the lambdas below, because they are called after this function has
  // returned.
  const std::string plan = FakeOps::kBalanced;
  return {
      {"registry, value absent", action::Registry{kGameBar, "AutoGameModeEnabled", RegDword{1}}, nullptr,
       [](FakeOps& o) { EXPECT_EQ(o.get_reg(kGameBar, "AutoGameModeEnabled"), RegData{RegDword{1}}); }},
      {"registry, raw value", action::Registry{kGameBar, "V", RegSz{"x"}},
       [](FakeOps& o) { o.put_reg(kGameBar, "V", RegRaw{11, {1, 2, 3, 4, 5, 6, 7, 8}}); },
       [](FakeOps& o) { EXPECT_EQ(o.get_reg(kGameBar, "V"), RegData{RegSz{"x"}}); }},
      {"power_scheme", action::PowerScheme{FakeOps::kHighPerformance}, nullptr,
       [](FakeOps& o) { EXPECT_EQ(o.active, FakeOps::kHighPerformance); }},
      {"power_setting", action::PowerSetting{testing::kProcessorGroup, testing::kCoreParkingMin, 100, std::nullopt},
       [plan](FakeOps& o) { o.set_power_value(plan, testing::kProcessorGroup, testing::kCoreParkingMin, {5, 7}); },
       [plan](FakeOps& o) {
         // The action gives 100 for the first value and leaves the second out, so the old 7 of {5,
         // 7} has to survive.
         EXPECT_EQ(o.power_value(plan, testing::kProcessorGroup, testing::kCoreParkingMin), (PowerValues{100, 7}));
         // Windows applies changed values of the active plan only when that plan is set active
         // again, hence one activation.
         EXPECT_EQ(o.change_count(FakeOp::set_active_scheme), 1);
       }},
      {"mouse_acceleration", action::MouseAcceleration{false}, nullptr,
       [](FakeOps& o) { EXPECT_EQ(o.mouse, (MouseParams{0, 0, 0})); }},
      {"game_priority", action::GamePriority{PriorityClass::high}, nullptr,
       [](FakeOps& o) { EXPECT_EQ(o.process(kGamePid).priority, PriorityClass::high); }},
      {"game_power_throttling_off", action::GamePowerThrottlingOff{}, nullptr,
       [](FakeOps& o) { EXPECT_EQ(o.process(kGamePid).throttling, std::optional<bool>(false)); }},
      {"keep_awake", action::KeepAwake{}, nullptr, [](FakeOps& o) { EXPECT_TRUE(o.keep_awake_active()); }},
      {"background_priority",
       action::BackgroundPriority{PriorityClass::below_normal, {"chrome.exe", "OneDrive.exe", "svchost.exe"}},
       [](FakeOps& o) {
         // Each process tests one rule. 200 and 201 are above the target class, and 201 matches by
         // the last part of its path without regard to case. 202 is on the list yet has to stay at
         // normal. 203 is already lower than below_normal and must not be raised, and 204 is not
         // on the list.
         o.add_process(200, "chrome.exe", PriorityClass::high);
         o.add_process(201, "C:\\Apps\\CHROME.EXE", PriorityClass::above_normal);
         o.add_process(202, "svchost.exe", PriorityClass::normal);
         o.add_process(203, "onedrive.exe", PriorityClass::idle);
         o.add_process(204, "notepad.exe", PriorityClass::high);
       },
       [](FakeOps& o) {
         EXPECT_EQ(o.process(200).priority, PriorityClass::below_normal);
         EXPECT_EQ(o.process(201).priority, PriorityClass::below_normal);
         EXPECT_EQ(o.process(202).priority, PriorityClass::normal);
         EXPECT_EQ(o.process(203).priority, PriorityClass::idle);
         EXPECT_EQ(o.process(204).priority, PriorityClass::high);
       }},
      {"standby_purge", action::StandbyPurge{1024}, nullptr, [](FakeOps& o) { EXPECT_TRUE(o.changes.empty()); }},
      {"power_overlay", action::PowerOverlay{testing::kBestPerformance}, nullptr,
       [](FakeOps& o) { EXPECT_EQ(o.mode, testing::kBestPerformance); }},
      {"gpu_preference, value absent", action::GpuPreference{2}, nullptr,
       [](FakeOps& o) { EXPECT_EQ(o.get_reg(kDxPrefs, kGame.exe), RegData{RegSz{"GpuPreference=2;"}}); }},
      {"gpu_preference, text value", action::GpuPreference{2},
       [](FakeOps& o) { o.put_reg(kDxPrefs, kGame.exe, RegSz{"GpuPreference=1;AutoHDREnable=1;"}); },
       [](FakeOps& o) {
         EXPECT_EQ(o.get_reg(kDxPrefs, kGame.exe), RegData{RegSz{"GpuPreference=2;AutoHDREnable=1;"}});
       }},
      {"gpu_preference, number value", action::GpuPreference{2},
       [](FakeOps& o) { o.put_reg(kDxPrefs, kGame.exe, RegDword{1}); },
       [](FakeOps& o) { EXPECT_EQ(o.get_reg(kDxPrefs, kGame.exe), RegData{RegSz{"GpuPreference=2;"}}); }},
      {"game_cpu_sets", action::GameCpuSets{CpuSetPreference::largest_cache}, split_cache_cpu,
       [](FakeOps& o) {
         EXPECT_EQ(o.process(kGamePid).cpu_sets, (std::vector<std::uint32_t>{8, 9, 10, 11, 12, 13, 14, 15}));
       }},
      {"registry_field, value absent",
       action::RegistryField{kDxPrefs, "DirectXUserGlobalSettings", "SwapEffectUpgradeEnable", "1"}, nullptr,
       [](FakeOps& o) {
         EXPECT_EQ(o.get_reg(kDxPrefs, "DirectXUserGlobalSettings"), RegData{RegSz{"SwapEffectUpgradeEnable=1;"}});
       }},
      {"registry_field, entry present",
       action::RegistryField{kDxPrefs, "DirectXUserGlobalSettings", "SwapEffectUpgradeEnable", "1"},
       [](FakeOps& o) { o.put_reg(kDxPrefs, "DirectXUserGlobalSettings", RegSz{"a=0;SwapEffectUpgradeEnable=0;"}); },
       [](FakeOps& o) {
         // The entry is replaced where it stands, and its neighbour a=0 is kept.
         EXPECT_EQ(o.get_reg(kDxPrefs, "DirectXUserGlobalSettings"), RegData{RegSz{"a=0;SwapEffectUpgradeEnable=1;"}});
       }},
  };
}

// Each case runs on a fresh FakeOps: apply, check the change, restore, compare. The first snapshot
// is taken after setup, so the restore has to bring back what setup made, including values of
// another type, such as the number that gpu_preference replaces with text.
TEST(ApplyAction, ApplyThenRestoreGivesBackTheMachine) {
  for (const RoundTrip& c : round_trips()) {
    SCOPED_TRACE(c.what);
    FakeOps ops;
    ops.add_process(kGamePid, "Game.EXE");
    if (c.setup) c.setup(ops);
    const Machine before = machine(ops);
    MemorySink sink;
    auto recorded = apply_action(ops, c.action, kGame, sink);
    ASSERT_TRUE(recorded.has_value()) << recorded.error();
    // One action records one prior, even standby_purge, which has nothing to undo.
    ASSERT_EQ(sink.priors.size(), 1u);
    EXPECT_EQ(sink.priors[0], *recorded);
    c.check_applied(ops);
    auto undone = restore_prior(ops, *recorded);
    ASSERT_TRUE(undone.has_value()) << undone.error();
    EXPECT_EQ(machine(ops), before);
  }
}

// Undo data has to be stored before the machine is touched; otherwise a crash between the two
// steps would leave a change that cannot be taken back. The callback checks the moment of
// recording, and the failing sink shows that apply_action stops there.
TEST(ApplyAction, NothingChangesBeforeTheSinkHasStored) {
  for (const RoundTrip& c : round_trips()) {
    SCOPED_TRACE(c.what);
    FakeOps ops;
    ops.add_process(kGamePid, "Game.EXE");
    if (c.setup) c.setup(ops);
    const Machine before = machine(ops);
    MemorySink sink;
    // Works as a check because setup helpers such as put_reg do not count as changes.
    sink.on_record = [&] { EXPECT_TRUE(ops.changes.empty()); };
    sink.failure = "cannot write journal.json.tmp: disk full";
    auto r = apply_action(ops, c.action, kGame, sink);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(),
              "could not save undo information, nothing was changed: cannot write journal.json.tmp: disk full");
    EXPECT_TRUE(ops.changes.empty());
    EXPECT_EQ(machine(ops), before);
  }
}

TEST(ApplyAction, GameBoundKindsNeedAGame) {
  const Action bound[] = {action::GamePriority{PriorityClass::high}, action::GamePowerThrottlingOff{},
                          action::BackgroundPriority{PriorityClass::idle, {"a.exe"}}, action::PowerOverlay{"x"},
                          action::GpuPreference{2}, action::GameCpuSets{CpuSetPreference::largest_cache}};
  for (const Action& a : bound) {
    FakeOps ops;
    MemorySink sink;
    auto r = apply_action(ops, a, std::nullopt, sink);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "this change only works while a game is running");
    // The refusal comes before the machine is even read, so calls has to be empty and not only
    // changes. The power mode x is therefore never looked up.
    EXPECT_TRUE(ops.calls.empty());
    EXPECT_TRUE(sink.priors.empty());
  }
  FakeOps ops;
  MemorySink sink;
  // These two kinds need no game. The purge records prior::Nothing, so it too leaves an entry in
  // the sink.
  EXPECT_TRUE(apply_action(ops, action::KeepAwake{}, std::nullopt, sink).has_value());
  EXPECT_TRUE(apply_action(ops, action::StandbyPurge{1}, std::nullopt, sink).has_value());
  EXPECT_EQ(sink.priors, (std::vector<Prior>{prior::KeepAwake{}, prior::Nothing{}}));
}

TEST(ApplyAction, ReadFailuresRecordNothing) {
  struct Case {
    const char* what;
    Action action;
    std::function<void(FakeOps&)> setup;
    std::string error;
  };
  // Each case fails while the old state is being read, and the text reaches the caller as it is,
  // without the opening used for sink failures. A field list is only accepted in a text value: a
  // number or raw data is refused, whereas gpu_preference replaces a number. The last case needs
  // no setup, because the fake machine has no value for that setting.
  const Case cases[] = {
      {"missing plan", action::PowerScheme{"11111111-2222-3333-4444-555555555555"}, nullptr,
       "this power plan is not available on this PC"},
      {"field list holding a number", action::RegistryField{kDxPrefs, "S", "F", "1"},
       [](FakeOps& o) { o.put_reg(kDxPrefs, "S", RegDword{1}); }, "unexpected registry value type; left unchanged"},
      {"field list holding raw data", action::RegistryField{kDxPrefs, "S", "F", "1"},
       [](FakeOps& o) { o.put_reg(kDxPrefs, "S", RegRaw{2, {0, 0}}); }, "unexpected registry value type; left unchanged"},
      {"registry read", action::Registry{kGameBar, "V", RegDword{1}},
       [](FakeOps& o) { o.fail(FakeOp::reg_read, "open registry key failed (5)"); }, "open registry key failed (5)"},
      {"game gone", action::GamePriority{PriorityClass::high}, [](FakeOps& o) { o.process(kGamePid).alive = false; },
       "cannot open process 100: The parameter is incorrect."},
      {"process list", action::BackgroundPriority{PriorityClass::idle, {"a.exe"}},
       [](FakeOps& o) { o.fail(FakeOp::list_processes, "Access is denied."); }, "Access is denied."},
      {"power mode", action::PowerOverlay{testing::kBestPerformance},
       [](FakeOps& o) { o.power_mode_supported = false; }, "power mode is not supported on this Windows version"},
      {"power setting", action::PowerSetting{testing::kProcessorGroup, testing::kCoreParkingMin, 100, std::nullopt},
       nullptr, "read power setting failed (2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeOps ops;
    ops.add_process(kGamePid, "Game.EXE");
    if (c.setup) c.setup(ops);
    MemorySink sink;
    auto r = apply_action(ops, c.action, kGame, sink);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.error);
    EXPECT_TRUE(sink.priors.empty());
    EXPECT_TRUE(ops.changes.empty());
  }
}

TEST(ApplyAction, ChangeFailuresKeepThePriorRecorded) {
  FakeOps ops;
  ops.add_process(kGamePid, "Game.EXE");
  MemorySink sink;
  ops.fail(FakeOp::set_priority, "cannot change priority: Access is denied.");
  auto r = apply_action(ops, action::GamePriority{PriorityClass::high}, kGame, sink);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "cannot change priority: Access is denied.");
  // The prior stays in the sink although the call failed. It holds normal, the class add_process
  // gives when none is passed.
  EXPECT_EQ(sink.priors, (std::vector<Prior>{prior::Priority{kGamePid, PriorityClass::normal}}));

  // A rejected power-setting write leaves the active plan alone.
  ops.set_power_value(FakeOps::kBalanced, testing::kProcessorGroup, testing::kCoreParkingMin, {5, 7});
  ops.fail(FakeOp::write_power_setting, "write power setting failed (5)");
  // No game is passed, since a power setting does not need one. 100 and 3 are the new pair; 5 and
  // 7 are the old one that the prior must hold.
  auto w = apply_action(ops, action::PowerSetting{testing::kProcessorGroup, testing::kCoreParkingMin, 100, 3},
                        std::nullopt, sink);
  ASSERT_FALSE(w.has_value());
  EXPECT_EQ(w.error(), "write power setting failed (5)");
  // Activation must not even be tried once the write has failed.
  EXPECT_EQ(ops.call_count(FakeOp::set_active_scheme), 0);
  const Prior expected =
      prior::PowerSetting{FakeOps::kBalanced, testing::kProcessorGroup, testing::kCoreParkingMin, 5, 7};
  EXPECT_EQ(sink.priors.back(), expected);
}

TEST(ApplyAction, CpuSetsAreLeftAloneOrNotNeeded) {
  FakeOps ops;
  ops.add_process(kGamePid, "Game.EXE");
  split_cache_cpu(ops);
  // Sets that were already chosen win over the action: it succeeds, records {1, 2} and changes
  // nothing.
  ops.process(kGamePid).cpu_sets = {1, 2};
  MemorySink sink;
  auto chosen = apply_action(ops, action::GameCpuSets{CpuSetPreference::largest_cache}, kGame, sink);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, (Prior{prior::CpuSets{kGamePid, {1, 2}}}));
  EXPECT_TRUE(ops.changes.empty());

  // With no sets chosen, the action goes on to pick some, but performance_cores finds none to
  // prefer here. The call fails, yet a prior with an empty list is already recorded, so a recorded
  // prior does not prove that a change was made.
  ops.process(kGamePid).cpu_sets.clear();
  auto none = apply_action(ops, action::GameCpuSets{CpuSetPreference::performance_cores}, kGame, sink);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), "not needed on this CPU");
  EXPECT_EQ(sink.priors.back(), (Prior{prior::CpuSets{kGamePid, {}}}));
  EXPECT_TRUE(ops.changes.empty());
}

TEST(ApplyAction, BackgroundPriorityWithNothingToLower) {
  FakeOps ops;
  ops.add_process(kGamePid, "chrome.exe");  // the game itself is never lowered
  // Already at the target class, so there is nothing to lower. The action then succeeds with an
  // empty prior instead of failing, as it does for an empty list of names.
  ops.add_process(7, "chrome.exe", PriorityClass::below_normal);
  MemorySink sink;
  auto r = apply_action(ops, action::BackgroundPriority{PriorityClass::below_normal, {"chrome.exe"}}, kGame, sink);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, Prior{prior::PriorityMany{}});
  EXPECT_TRUE(ops.changes.empty());
  auto empty_list = apply_action(ops, action::BackgroundPriority{PriorityClass::idle, {}}, kGame, sink);
  EXPECT_EQ(*empty_list, Prior{prior::PriorityMany{}});
}

TEST(RestorePrior, ExitedProcessesCountAsUndone) {
  FakeOps ops;
  ops.add_process(5, "gone.exe");
  ops.process(5).alive = false;
  // Four priors for process 5, which has exited, and one for id 6, which was never added. They
  // count as undone because the settings of a process end with it.
  for (const Prior& p : {Prior{prior::Priority{5, PriorityClass::high}}, Prior{prior::Throttling{5}},
                         Prior{prior::CpuSets{5, {1}}}, Prior{prior::PriorityMany{{{5, PriorityClass::high}}}},
                         Prior{prior::Priority{6, PriorityClass::high}}}) {
    EXPECT_TRUE(restore_prior(ops, p).has_value());
  }
  EXPECT_EQ(ops.call_count(FakeOp::set_priority), 0);
  EXPECT_TRUE(ops.changes.empty());
}

TEST(RestorePrior, AProcessStartedAfterTheRecordOnlyReusedTheId) {
  FakeOps ops;
  ops.add_process(5, "new.exe", PriorityClass::normal);
  const auto written = std::chrono::system_clock::now();
  // Windows reuses process ids. A start one second after the record means that id 5 now belongs to
  // another process, so both priors count as undone and its class stays normal.
  RecordTime later{written, [&](std::uint32_t) { return std::optional(written + std::chrono::seconds(1)); }};
  EXPECT_TRUE(restore_prior(ops, prior::Priority{5, PriorityClass::high}, &later).has_value());
  EXPECT_TRUE(restore_prior(ops, prior::PriorityMany{{{5, PriorityClass::high}}}, &later).has_value());
  EXPECT_TRUE(ops.changes.empty());

  // Started one second before the record, so this is still the recorded process and high is put
  // back.
  RecordTime earlier{written, [&](std::uint32_t) { return std::optional(written - std::chrono::seconds(1)); }};
  EXPECT_TRUE(restore_prior(ops, prior::Priority{5, PriorityClass::high}, &earlier).has_value());
  EXPECT_EQ(ops.process(5).priority, PriorityClass::high);
  // When the start time is not known, the restore goes ahead instead of being skipped.
  RecordTime unknown{written, [](std::uint32_t) { return std::optional<std::chrono::system_clock::time_point>(); }};
  EXPECT_TRUE(restore_prior(ops, prior::CpuSets{5, {3}}, &unknown).has_value());
  EXPECT_EQ(ops.process(5).cpu_sets, (std::vector<std::uint32_t>{3}));
}

TEST(RestorePrior, PowerSettingActivatesOnlyTheSamePlan) {
  FakeOps ops;
  // The prior names the plan it was read from, along with the two old values. On a fresh FakeOps
  // that plan is the active one.
  const prior::PowerSetting p{FakeOps::kBalanced, testing::kProcessorGroup, testing::kCoreParkingMin, 5, 7};
  ASSERT_TRUE(restore_prior(ops, p).has_value());
  EXPECT_EQ(ops.change_count(FakeOp::set_active_scheme), 1);
  // Another plan is active by now. The restore still succeeds, but the count stays at 1, because
  // activating the old plan would override the later choice.
  ops.active = FakeOps::kPowerSaver;
  ASSERT_TRUE(restore_prior(ops, p).has_value());
  EXPECT_EQ(ops.change_count(FakeOp::set_active_scheme), 1);
  EXPECT_EQ(ops.active, FakeOps::kPowerSaver);
  ops.fail(FakeOp::active_scheme, "read active power plan failed (5)");
  EXPECT_EQ(restore_prior(ops, p), Status(fail("read active power plan failed (5)")));
}

TEST(RestorePrior, RegistryFieldUndo) {
  FakeOps ops;
  // There was no old entry, and the text value did not exist either. That last flag decides what
  // happens when removing F leaves an empty list.
  const prior::RegistryField absent{kDxPrefs, "S", "F", std::nullopt, false};
  ops.put_reg(kDxPrefs, "S", RegSz{"F=1;"});
  ASSERT_TRUE(restore_prior(ops, absent).has_value());
  EXPECT_EQ(ops.get_reg(kDxPrefs, "S"), std::nullopt);  // nothing left and it did not exist: deleted

  ops.put_reg(kDxPrefs, "S", RegSz{"F=1;"});
  ASSERT_TRUE(restore_prior(ops, prior::RegistryField{kDxPrefs, "S", "F", std::nullopt, true}).has_value());
  EXPECT_EQ(ops.get_reg(kDxPrefs, "S"), RegData{RegSz{""}});  // it existed: kept, empty

  ops.put_reg(kDxPrefs, "S", RegSz{"A=2; F=1"});
  // Only F goes back to 0, but the list is written anew: the space after the first semicolon is
  // gone and the text now ends in a semicolon.
  ASSERT_TRUE(restore_prior(ops, prior::RegistryField{kDxPrefs, "S", "F", "0", true}).has_value());
  EXPECT_EQ(ops.get_reg(kDxPrefs, "S"), RegData{RegSz{"A=2;F=0;"}});

  ops.put_reg(kDxPrefs, "S", RegDword{3});
  EXPECT_EQ(restore_prior(ops, absent), Status(fail("unexpected registry value type; left unchanged")));
  EXPECT_EQ(ops.get_reg(kDxPrefs, "S"), RegData{RegDword{3}});
}

TEST(FieldList, GetSetRemove) {
  struct Case {
    const char* text;
    const char* name;
    // nullopt means that there is no such entry or that it has no equals sign; an entry like b=
    // gives an empty text instead.
    std::optional<std::string> get;
    const char* set9;  // set_field(text, name, "9")
    const char* removed;
  };
  // Names match without regard to ASCII case only, so é does not match É. For b in the first row,
  // get takes the first match, 2; set writes b=9 there in the caller's spelling and drops the
  // later b=3; remove drops both. Empty entries vanish, and only the first equals sign splits, so
  // a=x=y has the value x=y. One literal is written in two pieces because an a right after \xA0
  // would be read as part of the hex number.
  const Case cases[] = {
      {"a=1; B=2 ;b=3", "b", "2", "a=1;b=9;", "a=1;"},
      {"a=1", "c", std::nullopt, "a=1;c=9;", "a=1;"},
      {"", "c", std::nullopt, "c=9;", ""},
      {"x =1", "x", "1", "x =1;x=9;", ""},
      {"a;b=", "a", std::nullopt, "a=9;b=;", "b=;"},
      {"a;b=", "B", "", "a;B=9;", "a;"},
      {";;a=1;;", "a", "1", "a=9;", ""},
      {"GpuPreference=1;AutoHDREnable=1;", "gpupreference", "1", "gpupreference=9;AutoHDREnable=1;",
       "AutoHDREnable=1;"},
      {"\xC2\xA0" "a = 1 \xE3\x80\x80;\tb=2\xE2\x80\xA8", "a", "1", "a = 1;b=2;a=9;", "b=2;"},
      {"a=x=y", "a", "x=y", "a=9;", ""},
      {"\xC3\xA9=1", "\xC3\x89", std::nullopt, "\xC3\xA9=1;\xC3\x89=9;", "\xC3\xA9=1;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.name);
    EXPECT_EQ(get_field(c.text, c.name), c.get);
    EXPECT_EQ(set_field(c.text, c.name, "9"), c.set9);
    EXPECT_EQ(remove_field(c.text, c.name), c.removed);
  }
}

TEST(FieldList, TrimsUnicodeWhiteSpaceOnly) {
  // Both ends carry white space of several byte lengths, such as U+0085 with two bytes and U+3000
  // with three, so trimming has to step over whole characters.
  EXPECT_EQ(trim_white_space("\t\n\v\f\r \xC2\x85\xC2\xA0\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A x "
                             "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80"),
            "x");
  // U+200B (zero width space) and U+180E are not White_Space.
  EXPECT_EQ(trim_white_space("\xE2\x80\x8Bx\xE1\xA0\x8E"), "\xE2\x80\x8Bx\xE1\xA0\x8E");
  EXPECT_EQ(trim_white_space("  "), "");
}

}  // namespace
}  // namespace vorflux

// The self-test's pieces: printed forms, read-back values, the persistent
// loop's lines, the CPU-set check and the frame and budget edges.
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "support/temp_dir.hpp"
#include "engine/test_catalog.hpp"
#include "selftest/observed.hpp"
#include "selftest/printed.hpp"
#include "selftest/selftest.hpp"
#include "support/fake_ops.hpp"

namespace vorflux {
namespace {

using testing::FakeCall;
using testing::FakeOp;
using testing::FakeOps;
using testing::make_tweak;

// A report that keeps its lines.
struct Captured {
  // The report's callback holds this object's address and appends to out, so a Captured must stay
  // where it was built; a copy's report would still write to the first one.
  std::string out;
  Report report{[this](std::string_view t) { out += t; }, nullptr};
};

// Fixes the exact text of each value, since the report's failure lines are built from these forms.
// Results print as Ok(...) or Err(...), optionals as Some(...) or None, and strings are quoted
// with inner quotes and backslashes escaped.
TEST(SelftestPrinted, ValuesInTheirPrintedForms) {
  using printed::value;
  EXPECT_EQ(value(Status{}), "Ok(())");
  EXPECT_EQ(value(Status{fail("can't \"x\"")}), R"(Err("can't \"x\""))");
  EXPECT_EQ(value(Result<PriorityClass>{PriorityClass::below_normal}), "Ok(BelowNormal)");
  EXPECT_EQ(value(Result<std::vector<std::uint32_t>>{std::vector<std::uint32_t>{0, 1, 2, 3}}),
            "Ok([0, 1, 2, 3])");
  EXPECT_EQ(value(Result<std::vector<std::uint32_t>>{std::vector<std::uint32_t>{}}), "Ok([])");
  EXPECT_EQ(value(Result<MouseParams>{MouseParams{6, 10, 1}}), "Ok([6, 10, 1])");
  EXPECT_EQ(value(Result<std::uint64_t>{std::uint64_t{12034}}), "Ok(12034)");
  // The set itself sorts and merges: three inputs with a repeated 32768 print as two ascending
  // numbers.
  EXPECT_EQ(value(std::set<std::uint32_t>{98304, 32768, 32768}), "{32768, 98304}");
  EXPECT_EQ(value(std::set<std::uint32_t>{}), "{}");
  EXPECT_EQ(value(std::vector<std::string>{"a: b", "c\\d"}), R"(["a: b", "c\\d"])");
  EXPECT_EQ(value(std::vector<std::string>{}), "[]");
  EXPECT_EQ(value(std::optional<std::uint32_t>{}), "None");
  EXPECT_EQ(value(std::optional<std::uint32_t>{7}), "Some(7)");
  EXPECT_EQ(value(Genre::open_world), "OpenWorld");
}

// Values are equal only when both kind and content match. The string "1" therefore differs from
// the number 1, and None differs from an unreadable registry value. Text compares with case, and
// raw data compares its type number as well as its bytes.
TEST(SelftestObserved, EqualityAndPrintedForm) {
  using namespace observed;
  const ObservedValue reg1 = Reg{RegDword{1}};
  struct Case {
    ObservedValue a, b;
    bool equal;
  } cases[] = {
      {Reg{}, Reg{}, true},  // unreadable before and after
      {Reg{}, reg1, false},
      {reg1, Reg{RegDword{1}}, true},
      {reg1, Reg{RegDword{2}}, false},
      {Reg{RegSz{"Ab"}}, Reg{RegSz{"ab"}}, false},
      {Reg{RegSz{"1"}}, reg1, false},
      {Reg{RegRaw{3, {1, 2}}}, Reg{RegRaw{3, {1, 2}}}, true},
      {Reg{RegRaw{3, {1, 2}}}, Reg{RegRaw{4, {1, 2}}}, false},
      {Reg{RegRaw{3, {1, 2}}}, Reg{RegRaw{3, {1}}}, false},
      {Scheme{"abc"}, Scheme{"ABC"}, false},
      {Power{"p", 1, 2}, Power{"p", 1, 2}, true},
      {Power{"p", 1, 2}, Power{"p", 1, 3}, false},
      {Power{"p", 1, 2}, Power{"q", 1, 2}, false},
      {Mouse{{6, 10, 1}}, Mouse{{6, 10, 0}}, false},
      {None{}, None{}, true},
      {None{}, Reg{}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << observed_value_debug_text(c.a) << " vs "
                                   << observed_value_debug_text(c.b);
  }
  // Lists compare by length too: a list that is only the beginning of a longer one is not equal to
  // it.
  EXPECT_EQ((std::vector<ObservedValue>{reg1, None{}}), (std::vector<ObservedValue>{reg1, None{}}));
  EXPECT_NE((std::vector<ObservedValue>{reg1}), (std::vector<ObservedValue>{reg1, None{}}));

  // One list with every kind in it, including both an empty and a filled Reg, fixes the debug text
  // that the before and after lines of a failure use.
  EXPECT_EQ(observed_list_debug_text({Reg{}, reg1, Reg{RegSz{"a\"b"}}, Reg{RegRaw{7, {0, 255}}},
                                      Scheme{"381b"}, Power{"381b", 100, 100}, Mouse{{6, 10, 1}},
                                      None{}}),
            R"([Reg(None), Reg(Some(Dword(1))), Reg(Some(Sz("a\"b"))), )"
            R"(Reg(Some(Raw { ty: 7, data: [0, 255] })), Scheme("381b"), Power("381b", (100, 100)), )"
            R"(Mouse([6, 10, 1]), None])");
  EXPECT_EQ(observed_list_debug_text({}), "[]");
}

// Reading back reports what the machine holds now, not what the action wants. Kinds with nothing
// to read give None, and a failed read gives a fixed value instead of an error, so two snapshots
// can still be compared.
TEST(SelftestObserved, ReadBackByKindWithFixedValuesOnFailure) {
  const char* kKey = "HKCU\\Software\\Vorflux\\Test";
  const Action reg = action::Registry{kKey, "V", RegDword{1}};
  const Action field = action::RegistryField{kKey, "F", "A", "1"};
  const Action scheme = action::PowerScheme{FakeOps::kHighPerformance};
  const Action power = action::PowerSetting{"sub", "set", 100, std::nullopt};
  const Action mouse = action::MouseAcceleration{false};
  const Action other = action::KeepAwake{};

  FakeOps ops;
  // The live values differ from the actions' targets on purpose: V holds 7 while the action wants
  // 1, so a read-back that merely echoed the target would fail here.
  ops.put_reg(kKey, "V", RegDword{7});
  ops.put_reg(kKey, "F", RegSz{"A=0;B=2;"});
  ops.set_power_value(FakeOps::kBalanced, "11111111-1111-1111-1111-111111111111",
                      "22222222-2222-2222-2222-222222222222", {3, 4});
  const Action real_power = action::PowerSetting{"11111111-1111-1111-1111-111111111111",
                                                 "22222222-2222-2222-2222-222222222222", 1, 1};
  EXPECT_EQ(read_back_action(ops, reg), ObservedValue{observed::Reg{RegDword{7}}});
  // A field action reads the whole string value, so a change to a neighbouring field such as B
  // would show in the comparison as well.
  EXPECT_EQ(read_back_action(ops, field), ObservedValue{observed::Reg{RegSz{"A=0;B=2;"}}});
  // A missing value reads as an empty Reg, the same as one that cannot be read.
  EXPECT_EQ(read_back_action(ops, action::Registry{kKey, "missing", RegDword{1}}),
            ObservedValue{observed::Reg{}});
  // The active plan comes back, Balanced, although the action asks for High Performance.
  EXPECT_EQ(read_back_action(ops, scheme), ObservedValue{observed::Scheme{FakeOps::kBalanced}});
  // The action wants 1 and 1; the result carries the active plan with its stored pair 3 and 4.
  EXPECT_EQ(read_back_action(ops, real_power), ObservedValue{(observed::Power{FakeOps::kBalanced, 3, 4})});
  EXPECT_EQ(read_back_action(ops, mouse), (ObservedValue{observed::Mouse{{6, 10, 1}}}));
  EXPECT_EQ(read_back_action(ops, other), ObservedValue{observed::None{}});
  EXPECT_EQ(read_back_action(ops, action::GamePriority{PriorityClass::high}),
            ObservedValue{observed::None{}});

  // The reads fail from here on, so the order matters: the expectations above need working reads.
  ops.fail(FakeOp::reg_read, "read registry value failed (5)");
  ops.fail(FakeOp::mouse_params, "read mouse settings: no");
  EXPECT_EQ(read_back_action(ops, reg), ObservedValue{observed::Reg{}});
  EXPECT_EQ(read_back_action(ops, field), ObservedValue{observed::Reg{}});
  // The result is -1 in all three places, which cannot be mistaken for the 6, 10, 1 read above.
  EXPECT_EQ(read_back_action(ops, mouse), ObservedValue{(observed::Mouse{{-1, -1, -1}})});
  // An unreadable setting keeps the plan; an unreadable plan reads as "".
  EXPECT_EQ(read_back_action(ops, power),
            ObservedValue{(observed::Power{FakeOps::kBalanced, 4294967295u, 4294967295u})});
  ops.fail(FakeOp::active_scheme, "read active power plan failed (120)");
  EXPECT_EQ(read_back_action(ops, scheme), ObservedValue{observed::Scheme{""}});
  EXPECT_EQ(read_back_action(ops, real_power),
            ObservedValue{(observed::Power{"", 4294967295u, 4294967295u})});
}

// Runs the persistent loop over a fake machine with a catalog made from the test's own tweaks. The
// machine, the report and the notes outlive the engine, which lives only inside run, so tests can
// check what was left behind. The captured text is not cleared between runs.
class PersistentLoop : public ::testing::Test {
 protected:
  static constexpr const char* kKey = "HKCU\\Software\\Vorflux\\Loop";
  std::shared_ptr<FakeOps> ops = std::make_shared<FakeOps>();
  testing::TempDir dir{"selftest-loop"};
  Captured captured;
  RunNotes notes;

  std::string run(std::vector<Tweak> tweaks) {
    Catalog c;
    c.preset = {{"recommended", "Recommended", "r"}};
    c.tweak = std::move(tweaks);
    Engine engine = open_engine(std::move(c), ops, dir.path());
    check_persistent_tweaks(captured.report, engine, notes);
    return captured.out;
  }
};

// The machine is a laptop on build 19000, so the desktop-only tweak and the one that needs build
// 22000 are skipped, each with its reason. A skip is no failure, and the session tweak gets no
// line at all. The ids also show the padding: desk_only is filled up to 28 characters, while the
// 33-character id runs over and keeps one space before its reason.
TEST_F(PersistentLoop, SkipOkAndSessionTweaksPassedOver) {
  ops->info.laptop = true;
  ops->info.build = 19000;
  Tweak desktop = make_tweak("desk_only", Scope::persistent, {action::Registry{kKey, "A", RegDword{1}}});
  desktop.form = FormFactor::desktop;
  Tweak newer = make_tweak("a_persistent_tweak_with_a_long_id", Scope::persistent,
                           {action::Registry{kKey, "B", RegDword{1}}});
  newer.min_build = 22000;
  std::string out = run({desktop, make_tweak("plain", Scope::persistent, {action::Registry{kKey, "C", RegDword{1}}}),
                         make_tweak("in_session", Scope::session, {action::KeepAwake{}}), newer});
  EXPECT_EQ(out,
            "\n== persistent tweaks: apply -> verify -> revert -> compare\n"
            "SKIP desk_only                    Desktop PCs only\n"
            "OK   plain\n"
            "SKIP a_persistent_tweak_with_a_long_id Needs a newer Windows version\n");
  EXPECT_EQ(captured.report.failures(), 0);
  EXPECT_FALSE(notes.undo_failed);
  EXPECT_FALSE(ops->get_reg(kKey, "C").has_value());  // undone: the value did not exist
}

// Three tweaks fail in three different places, and each gets its own line. The loop goes on after
// a failure, so one bad tweak does not hide the next. Apply, revert and the before/after
// comparison are judged separately, and the two snapshots are printed only when the comparison
// fails.
TEST_F(PersistentLoop, FailLinesWithTheirParts) {
  // Two actions on one value: after apply the first target is no longer
  // live, so the state is not Applied; the undo still puts everything back.
  Tweak fights = make_tweak("fights_itself", Scope::persistent,
                            {action::Registry{kKey, "F", RegDword{1}}, action::Registry{kKey, "F", RegDword{2}}});
  // Already set: apply and read-back agree, but the undo's write fails.
  ops->put_reg(kKey, "S", RegDword{1});
  Tweak stuck = make_tweak("undo_fails", Scope::persistent, {action::Registry{kKey, "S", RegDword{1}}});
  // The mouse cannot be read after the undo.
  Tweak mouse = make_tweak("mouse_gone", Scope::persistent, {action::MouseAcceleration{false}});
  // The counters pick out one moment in the run: the hook sees every change, but a failure has to
  // be armed at exactly the right one.
  int reg_writes = 0;
  int mouse_sets = 0;
  ops->before_change = [&](const FakeCall& call) {
    // The |S| filter keeps the writes to F out of the count. The failure armed here surfaces in
    // the undo, as the expected apply=Ok and revert=Err show. S holds 1 before and after, so
    // restored is still true.
    if (call.op == FakeOp::reg_write && call.args.find("|S|") != std::string::npos && ++reg_writes == 1) {
      ops->fail(FakeOp::reg_write, "write registry value failed (5)", 0, 1);
    }
    // The first set belongs to the apply and the second to the undo. Arming the read failure at
    // the second one spoils only the after snapshot, which then shows -1 three times and no longer
    // equals the before snapshot.
    if (call.op == FakeOp::set_mouse_params && ++mouse_sets == 2) {
      ops->fail(FakeOp::mouse_params, "read mouse settings: gone", 0, 1);
    }
  };
  std::string out = run({fights, stuck, mouse});
  EXPECT_EQ(out,
            "\n== persistent tweaks: apply -> verify -> revert -> compare\n"
            "FAIL fights_itself apply=Err(\"state after apply is ChangedOutside\") revert=Ok(()) "
            "restored=true\n"
            "FAIL undo_fails apply=Ok(()) revert=Err(\"write registry value failed (5)\") restored=true\n"
            "FAIL mouse_gone apply=Ok(()) revert=Ok(()) restored=false\n"
            "     before=[Mouse([6, 10, 1])]\n"
            "     after =[Mouse([-1, -1, -1])]\n");
  EXPECT_EQ(captured.report.failures(), 3);
  // Set because of undo_fails, the one tweak whose revert returned an error.
  EXPECT_TRUE(notes.undo_failed);
  // F did not exist before the run, so a complete undo of both writes must remove it rather than
  // leave 1 or 2.
  EXPECT_FALSE(ops->get_reg(kKey, "F").has_value());
}

// The field is 28 wide: three letters get 25 spaces, 28 letters get none, and a longer id is kept
// whole rather than cut.
TEST(SelftestPadding, TweakIdField) {
  EXPECT_EQ(padded_tweak_id("abc"), "abc" + std::string(25, ' '));
  EXPECT_EQ(padded_tweak_id(std::string(28, 'x')), std::string(28, 'x'));
  EXPECT_EQ(padded_tweak_id(std::string(29, 'x')), std::string(29, 'x'));
}

class CpuSetCheck : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kPid = 4242;
  FakeOps ops;
  Captured captured;
  CpuSetCheck() { ops.add_process(kPid, "cmd.exe"); }

  // Builds n records with ids counting up from 256, one shared L3 size and efficiency classes
  // alternating 0 and 1. Three records give ids 256, 257, 258 and classes 0, 1, 0.
  void sets(std::size_t n, std::uint32_t l3 = 32768) {
    ops.cpu_sets.clear();
    for (std::uint32_t i = 0; i < n; ++i)
      ops.cpu_sets.push_back({256 + i, l3, 0, static_cast<std::uint8_t>(i % 2)});
  }
  // Collects the argument text of each CPU-set assignment in call order. A caller that counts the
  // calls must clear ops.changes first, or earlier ones are included.
  std::vector<std::string> assigned() {
    std::vector<std::string> out;
    for (const FakeCall& c : ops.changes)
      if (c.op == FakeOp::set_process_cpu_sets) out.push_back(c.args);
    return out;
  }
};

// The check assigns half of the records, rounded down: 2 and 3 records give one id, 16 give eight.
// With 0 or 1 the half is empty, so it fails before changing the process. The L3 note appears when
// records exist but all sizes are 0.
TEST_F(CpuSetCheck, EdgesOfTheRecordCount) {
  struct Case {
    std::size_t records;
    std::uint32_t l3;
    const char* out;
    int failures;
    std::size_t ids_set;
  } cases[] = {
      {0, 32768,
       "cpu sets: 0 logical processors, L3 sizes {} KB, efficiency classes {}\n"
       "FAIL no CPU set information\n",
       1, 0},
      {1, 0,
       "cpu sets: 1 logical processors, L3 sizes {0} KB, efficiency classes {0}\n"
       "NOTE no L3 cache sizes reported for this CPU\n"
       "FAIL no CPU set information\n",
       1, 0},
      {2, 0,
       "cpu sets: 2 logical processors, L3 sizes {0} KB, efficiency classes {0, 1}\n"
       "NOTE no L3 cache sizes reported for this CPU\n"
       "OK   cpu sets set, read back and cleared\n",
       0, 1},
      {3, 32768,
       "cpu sets: 3 logical processors, L3 sizes {32768} KB, efficiency classes {0, 1}\n"
       "OK   cpu sets set, read back and cleared\n",
       0, 1},
      {16, 98304,
       "cpu sets: 16 logical processors, L3 sizes {98304} KB, efficiency classes {0, 1}\n"
       "OK   cpu sets set, read back and cleared\n",
       0, 8},
  };
  for (const auto& c : cases) {
    Captured fresh;
    ops.changes.clear();
    sets(c.records, c.l3);
    check_cpu_sets(fresh.report, ops, kPid);
    EXPECT_EQ(fresh.out, c.out);
    EXPECT_EQ(fresh.report.failures(), c.failures);
    auto calls = assigned();
    if (c.ids_set == 0) {
      EXPECT_TRUE(calls.empty());
    } else {
      // One call sets the ids and a second clears them.
      ASSERT_EQ(calls.size(), 2u);
      // Ids are counted by the commas between them: eight ids have seven commas, and a single id
      // has none.
      EXPECT_EQ(std::count(calls[0].begin(), calls[0].end(), ',') + 1, static_cast<long>(c.ids_set))
          << calls[0];
      EXPECT_TRUE(ops.process(kPid).cpu_sets.empty());
    }
  }
  // The ids are out of numeric order so that the first half of the list, 256 and 300, differs from
  // the two lowest ids, 256 and 257.
  ops.cpu_sets = {{256, 0, 0, 0}, {300, 0, 0, 0}, {257, 0, 0, 0}, {301, 0, 0, 0}};
  ops.changes.clear();
  check_cpu_sets(captured.report, ops, kPid);
  ASSERT_FALSE(assigned().empty());
  EXPECT_NE(assigned()[0].find("256,300"), std::string::npos) << assigned()[0];  // system order
  // 40 is the length of the line with its OK prefix and without the line break: 5 characters plus
  // 35.
  EXPECT_EQ(std::string(cpu_sets_ok_text()).size(), 40u);
}

// The process must start without an assignment, or the check fails even though setting and
// clearing both work. Half of the four records, 256 and 257, replaces 258 in between, and the
// final clear leaves the list empty.
TEST_F(CpuSetCheck, ProcessWithCpuSetsAlreadyFails) {
  sets(4);
  ops.process(kPid).cpu_sets = {258};
  check_cpu_sets(captured.report, ops, kPid);
  EXPECT_EQ(captured.out,
            "cpu sets: 4 logical processors, L3 sizes {32768} KB, efficiency classes {0, 1}\n"
            "FAIL cpu sets: before=Ok([258]) set=Ok(()) during=Ok([256, 257]) clear=Ok(()) "
            "after=Ok([])\n");
  EXPECT_EQ(captured.report.failures(), 1);
}

// Only the count decides: 250 to 310 passes, both ends included, whatever the average is. The
// average is frames * 1000 / milliseconds, so 299 frames in 1495 ms give 200 FPS and 250 in 2000
// ms still pass at 125. A total of zero or less gives 0 FPS instead of a division.
TEST(SelftestFrameCount, AcceptedRangeAndAverage) {
  struct Case {
    std::uint64_t frames;
    double total_ms;
    bool ok;
    const char* text;
  } cases[] = {
      {299, 1495.0, true, "both: counted 299 frame times, 200 FPS average"},
      {250, 1000.0, true, "both: counted 250 frame times, 250 FPS average"},
      {310, 1000.0, true, "both: counted 310 frame times, 310 FPS average"},
      {249, 1000.0, false, "both: counted 249 frame times (249 FPS), expected about 299"},
      {311, 1000.0, false, "both: counted 311 frame times (311 FPS), expected about 299"},
      {0, 0.0, false, "both: counted 0 frame times (0 FPS), expected about 299"},
      {260, 0.0, true, "both: counted 260 frame times, 0 FPS average"},
      {260, -1.0, true, "both: counted 260 frame times, 0 FPS average"},
      {250, 2000.0, true, "both: counted 250 frame times, 125 FPS average"},
      {3, 1200.0, false, "both: counted 3 frame times (2 FPS), expected about 299"},  // 2.5 to even
  };
  for (const auto& c : cases) {
    FrameCountVerdict v = frame_count_verdict("both", c.frames, c.total_ms);
    EXPECT_EQ(v.ok, c.ok) << c.frames;
    EXPECT_EQ(v.text, c.text);
  }
}

// Each limit itself still passes: 2000, 20000 and 40 give no line, and one more of any gives one.
// The first two numbers share a message, so exceeding both adds it once, ahead of the memory line.
TEST(SelftestBudgets, EdgesPassAndOneLineForTheTick) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(overhead_budget_failures(2000, 20000, 40), Lines{});
  EXPECT_EQ(overhead_budget_failures(2001, 0, 0), Lines{"detection tick over budget"});
  EXPECT_EQ(overhead_budget_failures(0, 20001, 0), Lines{"detection tick over budget"});
  EXPECT_EQ(overhead_budget_failures(2001, 20001, 40), Lines{"detection tick over budget"});
  EXPECT_EQ(overhead_budget_failures(0, 0, 41), Lines{"memory over budget"});
  EXPECT_EQ(overhead_budget_failures(2001, 20001, 41),
            (Lines{"detection tick over budget", "memory over budget"}));
}

}  // namespace
}  // namespace vorflux

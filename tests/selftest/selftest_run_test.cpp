// Whole self-test runs over the fake machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include <fmt/format.h>

#include "catalog/catalog.hpp"
#include "platform/crash.hpp"
#include "selftest/fake_host.hpp"
#include "selftest/selftest.hpp"
#include "storage/file_io.hpp"
#include "support/temp_dir.hpp"

namespace vorflux {
namespace {

using testing::FakeOp;
using testing::FakeOps;
using testing::FakeSelftestHost;
namespace fs = std::filesystem;

constexpr const char* kProcessorGroup = "54533251-82be-4824-96c1-47b60b740d00";
constexpr const char* kCoreParkingMin = "0cc5b647-c1df-4637-891a-dec35c318583";

// A fake machine on which every check can pass.
void make_passing(FakeSelftestHost& host) {
  FakeOps& ops = *host.ops;
  // The fake plan gets a stored value for this setting; the passing report expects
  // core_parking_off to be applied, read back and undone.
  ops.set_power_value(FakeOps::kBalanced, kProcessorGroup, kCoreParkingMin, {5, 5});
  // At least two records are needed for the CPU-set check to pass. All four share one L3 size and
  // one class, which is why the report prints {32768} and {0}.
  ops.cpu_sets = {{256, 32768, 0, 0}, {257, 32768, 0, 0}, {258, 32768, 0, 0}, {259, 32768, 0, 0}};
  // 64 by 64 pixels at four bytes each make 16,384 bytes, matching the stated width of 64.
  ops.icons["C:\\Windows\\explorer.exe"] = IconImage{std::vector<std::uint8_t>(64 * 64 * 4, 255), 64};
  // 40 MB is the most the memory budget accepts; a test that sets 41 gets a failure.
  ops.usage = {120, 40};
}

// Keeps empty lines in the middle but adds none after a final line break, and a last line without
// a break still counts. "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Counts only lines that begin with FAIL and a space, so the closing "failure(s)" line is not
// included.
int fail_lines(const std::string& text) {
  int n = 0;
  for (const std::string& line : lines_of(text)) n += line.starts_with("FAIL ");
  return n;
}

// dir comes before host because the host is built from its path; in reverse order of destruction,
// the folder also outlives the host.
class SelftestRun : public ::testing::Test {
 protected:
  testing::TempDir dir{"selftest"};
  FakeSelftestHost host{dir.path()};
};

// The gate opens for CI equal to "true" in any letter case, or for VORFLUX_SELFTEST equal to
// exactly "1". Nothing is trimmed, so "true " and "1 " are refused, and either variable is enough
// on its own, even when the other says "0" or "false".
TEST_F(SelftestRun, GateRefusesWithTwoLinesAndNoFile) {
  struct Case {
    std::optional<std::string> ci;
    std::optional<std::string> vorflux_selftest;
    bool allowed;
  } cases[] = {
      {"true", std::nullopt, true},   {"TRUE", std::nullopt, true},  {"True", "0", true},
      {"1", std::nullopt, false},     {"true ", std::nullopt, false}, {"yes", std::nullopt, false},
      {std::nullopt, "1", true},      {"false", "1", true},          {std::nullopt, "1 ", false},
      {std::nullopt, "true", false},  {std::nullopt, "", false},     {std::nullopt, std::nullopt, false},
      {"", std::nullopt, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(selftest_allowed(c.ci, c.vorflux_selftest), c.allowed)
        << c.ci.value_or("(unset)") << " / " << c.vorflux_selftest.value_or("(unset)");
  }

  // Each variable holds the value that only the other one accepts, so both are set and the run is
  // still refused.
  host.environment = {{"CI", "1"}, {"VORFLUX_SELFTEST", "true"}};
  EXPECT_EQ(run_selftest(host), 2);
  EXPECT_EQ(host.out,
            "--selftest changes real system settings and is meant for throwaway test machines.\n"
            "It only runs on CI, or with the environment variable VORFLUX_SELFTEST=1.\n");
  EXPECT_FALSE(fs::exists(host.report_file()));
  // No call reached the machine, so the gate is decided before anything is read or changed.
  EXPECT_TRUE(host.ops->calls.empty());
}

// Creating the report empties an existing one, so the gate has to come before the file is opened.
TEST_F(SelftestRun, RefusedRunLeavesAnOldReportAlone) {
  testing::put_file(host.report_file(), "old report\n");
  host.environment.clear();
  EXPECT_EQ(run_selftest(host), 2);
  EXPECT_EQ(testing::file_text(host.report_file()), "old report\n");
}

TEST(SelftestRunDeath, ReportFileThatCannotBeCreatedIsFatal) {
  // A fixed folder: where death tests start the test again in a child, the
  // child's own folders would be left behind.
  const fs::path folder = fs::temp_directory_path() / "vorflux-selftest-death-test";
  // EXPECT_DEATH runs the block in a child process and matches the pattern against that child's
  // stderr, which is why the crash hook writes there. The child never reaches any clean-up, so the
  // parent removes the folder afterwards.
  EXPECT_DEATH(
      {
        FakeSelftestHost host(folder);
        fs::create_directories(host.report_file());  // a folder where the file goes
        testing::reset_crash_reporter();
        CrashHooks hooks;
        hooks.write_stderr = [](std::string_view t) { std::fwrite(t.data(), 1, t.size(), stderr); };
        install_crash_reporter(false, std::move(hooks));
        run_selftest(host);
      },
      "crashed: .*:\ncreate vorflux-selftest.log: \"");
  std::error_code ignored;
  // The error_code form does not throw, so trouble with the clean-up cannot fail the test.
  fs::remove_all(folder, ignored);
}

// Checks a whole run from gate to summary. The builtin catalog supplies the tweaks, so adding,
// renaming or reordering one there changes the lines expected here.
TEST_F(SelftestRun, PassingMachineGivesTheWholeReport) {
  make_passing(host);
  // The old text has many line breaks at its end; if the run wrote over the file without emptying
  // it first, leftovers could show in the comparison of file and output.
  testing::put_file(host.report_file(), "an older, longer report that must go\n\n\n\n\n\n\n\n\n\n");
  EXPECT_EQ(run_selftest(host), 0);

  // The timings vary; every other line is fixed.
  const std::string expected_pattern =
      "machine: laptop=false build=22631 cpu=Fake CPU\n"
      "\n"
      "== persistent tweaks: apply -> verify -> revert -> compare\n"
      "OK   power_high_performance\n"
      "OK   core_parking_off\n"
      "OK   game_mode_on\n"
      "OK   game_dvr_off\n"
      "OK   hags_on\n"
      "OK   mpo_off\n"
      "OK   windowed_flip_model\n"
      "\n"
      "== session tweaks against a stand-in game process\n"
      "OK   Shooter keep_awake\n"
      "OK   Shooter game_throttling_off\n"
      "OK   Shooter background_apps_lower\n"
      "OK   Shooter game_priority_high\n"
      "OK   Shooter shooter_mouse_accel_off\n"
      "OK   Shooter competitive_priority_high\n"
      "OK   Shooter session restored\n"
      "OK   OpenWorld keep_awake\n"
      "OK   OpenWorld game_throttling_off\n"
      "OK   OpenWorld background_apps_lower\n"
      "OK   OpenWorld game_priority_high\n"
      "OK   OpenWorld standby_purge\n"
      "OK   OpenWorld session restored\n"
      "cpu sets: 4 logical processors, L3 sizes \\{32768\\} KB, efficiency classes \\{0\\}\n"
      "OK   cpu sets set, read back and cleared\n"
      "\n"
      "== detection\n"
      "installed games found: 0\n"
      "OK   icon extraction\n"
      "free memory: Ok\\(8192\\) MB\n"
      "\n"
      "== frame counter \\(300 presents from a Direct3D 11 WARP window\\)\n"
      "OK   DXGI events: counted 299 frame times, 200 FPS average\n"
      "OK   kernel events: counted 299 frame times, 200 FPS average\n"
      "OK   both: counted 299 frame times, 200 FPS average\n"
      "\n"
      "== overhead \\(budgets: detection tick < 2 ms, memory < 40 MB without window\\)\n"
      "game databases loaded in [0-9]+ ms \\(138 curated, [0-9]+ Steam genres\\)\n"
      "installed-game scan: [0-9]+ ms\n"
      "first look at a new foreground app \\(worst case, includes module scan\\): [0-9]+ us\n"
      "steady watcher tick \\(every 2 s\\): [0-9]+ us; CPU used by this whole test: 0 ms\n"
      "working set: 40 MB\n"
      "\n"
      "0 failure\\(s\\)\n";
  // regex_match has to cover the entire text, so an extra or missing line fails too. Literal
  // braces and parentheses are escaped in the pattern for the same reason that the timings are not
  // spelled out: the string is a regular expression.
  EXPECT_TRUE(std::regex_match(host.out, std::regex(expected_pattern))) << host.out;
  EXPECT_EQ(testing::file_text(host.report_file()), host.out);
  EXPECT_FALSE(fs::exists(host.test_data_dir()));
  EXPECT_EQ(host.stand_ins_terminated, 1);
  // One window for each of the three frame counter lines: DXGI, kernel and both.
  EXPECT_EQ(host.windows_shown, 3);
}

// Several independent faults in one run: the checks after a failure must still happen, each must
// print its own line, and the exit code is 1 however many there are.
TEST_F(SelftestRun, FailuresAreCountedAndAFailedUndoKeepsTheTestFolder) {
  make_passing(host);
  host.ops->fail(FakeOp::set_power_throttling, "cannot change power throttling: Invalid function.");
  // The stand-in's priority cannot be put back.
  host.ops->before_change = [&](const testing::FakeCall& call) {
    // Armed when the priority is raised to high. The raise itself goes through, and the later
    // return to normal is refused, so the expected line shows High now against Normal before.
    if (call.op == FakeOp::set_priority && call.args.find("high") != std::string::npos) {
      host.ops->fail(FakeOp::set_priority, "cannot change priority: Access is denied.");
    }
  };
  // One megabyte over the budget.
  host.ops->usage = {120, 41};
  // 100 presents give 99 frame times. The spacing stays 5 ms, so the average is still 200 FPS and
  // only the count is out of range.
  host.presents = 100;

  EXPECT_EQ(run_selftest(host), 1);
  const int fails = fail_lines(host.out);
  // A lower bound, as the exact number depends on the tweaks in the builtin catalog. The next
  // check ties the printed total to the FAIL lines actually written.
  EXPECT_GE(fails, 5);
  EXPECT_TRUE(host.out.ends_with("\n\n" + std::to_string(fails) + " failure(s)\n")) << host.out;
  EXPECT_NE(host.out.find("FAIL Shooter game_throttling_off cannot change power throttling: "
                          "Invalid function.\n"),
            std::string::npos);
  EXPECT_NE(host.out.find("FAIL Shooter not restored: errs=[\"game_priority_high: cannot change "
                          "priority: Access is denied.\"] prio=Ok(High)/Ok(Normal) "
                          "mouse=Ok([6, 10, 1])/Ok([6, 10, 1])\n"),
            std::string::npos)
      << host.out;
  EXPECT_NE(host.out.find("FAIL DXGI events: counted 99 frame times (200 FPS), expected about 299\n"),
            std::string::npos);
  EXPECT_NE(host.out.find("working set: 41 MB\nFAIL memory over budget\n"), std::string::npos);
  EXPECT_NE(host.out.find("NOTE kept " + files::path_text(host.test_data_dir()) + "\n\n"),
            std::string::npos)
      << host.out;
  // After a failed undo the folder is kept, because session.json in it still records the session;
  // after a clean run it is removed.
  EXPECT_TRUE(fs::exists(host.test_data_dir() / "session.json"));
}

TEST_F(SelftestRun, StandInThatCannotStartSkipsTheSessionAndCpuChecks) {
  make_passing(host);
  host.stand_in_error = "The system cannot find the file specified. (os error 2)";
  EXPECT_EQ(run_selftest(host), 1);
  EXPECT_NE(host.out.find("\n== session tweaks against a stand-in game process\n"
                          "FAIL could not start stand-in process: The system cannot find the file "
                          "specified. (os error 2)\n"
                          "\n== detection\n"),
            std::string::npos)
      << host.out;
  EXPECT_TRUE(host.out.ends_with("\n1 failure(s)\n"));
  EXPECT_FALSE(fs::exists(host.test_data_dir()));
}

// Another program of the user could prepare the predictable name, as a
// folder or as a link elsewhere: the run takes a fresh folder of its own and
// leaves what it found alone.
TEST_F(SelftestRun, PreparedTestFolderIsNeverUsed) {
  make_passing(host);
  const fs::path elsewhere = dir.path() / "elsewhere";
  fs::create_directories(elsewhere);
  testing::put_file(elsewhere / "keep.txt", "mine");
  std::error_code ec;
  // Creating a folder link can need a special right on Windows, so the error is taken as a value
  // and a plain prepared folder is used instead. Both cases occupy the predictable name.
  fs::create_directory_symlink(elsewhere, host.test_data_dir(), ec);
  if (ec) {  // no links here: a prepared folder instead
    fs::create_directories(host.test_data_dir());
    testing::put_file(host.test_data_dir() / "keep.txt", "mine");
  }

  EXPECT_EQ(run_selftest(host), 0) << host.out;
  EXPECT_EQ(testing::file_text(host.test_data_dir() / "keep.txt"), "mine");
  EXPECT_EQ(testing::file_text(elsewhere / "keep.txt"), "mine");
  // Lists what is left in the temp folder: the prepared entry remains, and the folder the run made
  // for itself must be gone.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(host.temp)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"vorflux-selftest-777"});  // the fresh one is gone
  // The host's counter starts at 0xabc and steps once for each draw, so 0xabd means a single
  // random name was enough.
  EXPECT_EQ(host.random, 0xabdu);  // one fresh name was needed
}

// The plain name with the process id is tried first, then names that add a random number as 16 hex
// digits. With the plain name, 7 and 8 taken, the third draw, 9, succeeds and the folder is
// created.
TEST_F(SelftestRun, TestFolderNamesAreTriedAFewTimes) {
  fs::create_directories(host.test_data_dir());
  host.random = 7;
  for (std::uint64_t r = 7; r < 9; ++r) {
    fs::create_directories(host.temp / fmt::format("vorflux-selftest-777-{:016x}", r));
  }
  auto created = create_test_data_folder(host, host.temp);
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ(*created, host.temp / "vorflux-selftest-777-0000000000000009");
  EXPECT_TRUE(fs::is_directory(*created));

  // Now 7, 8, 9 and 10 (hex a) are all taken along with the plain name. The function gives up
  // after these four draws, and its error names the last folder tried.
  host.random = 7;  // every name taken
  fs::remove(*created);
  fs::create_directories(*created);
  fs::create_directories(host.temp / "vorflux-selftest-777-000000000000000a");
  created = create_test_data_folder(host, host.temp);
  ASSERT_FALSE(created);
  EXPECT_TRUE(created.error().ends_with("vorflux-selftest-777-000000000000000a: it exists already"))
      << created.error();
}

// Removal must delete a link itself and not what it points to. The tree holds a folder link one
// level down and a file link at the top, both leading to the same file outside, which has to
// survive.
TEST_F(SelftestRun, TestFolderRemovalDoesNotFollowLinks) {
  const fs::path elsewhere = dir.path() / "elsewhere";
  fs::create_directories(elsewhere / "deep");
  testing::put_file(elsewhere / "deep" / "keep.txt", "mine");
  const fs::path folder = host.temp / "vorflux-selftest-777";
  fs::create_directories(folder / "sub");
  testing::put_file(folder / "sub" / "journal.json", "{}");
  std::error_code ec;
  fs::create_directory_symlink(elsewhere, folder / "sub" / "link", ec);
  if (ec) GTEST_SKIP() << "no folder links here: " << ec.message();
  fs::create_symlink(elsewhere / "deep" / "keep.txt", folder / "file-link", ec);
  host.remove_folder(folder);
  // symlink_status looks at the entry itself, so even a dangling link left under this name would
  // be noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
  EXPECT_EQ(testing::file_text(elsewhere / "deep" / "keep.txt"), "mine");
}

// Calls the session check directly, without the gate or the other checks, so the failure count
// belongs to this part alone.
TEST_F(SelftestRun, SkippedPriorityCountsAgainInThePriorityCheck) {
  make_passing(host);
  // Set before the session starts, so the priority is never raised at all, unlike a failure that
  // hits only the undo.
  host.ops->fail(FakeOp::set_priority, "cannot change priority: Access is denied.");
  host.ops->fail(FakeOp::reg_write, "write registry value failed (5)");
  auto catalog = load_builtin_catalog();
  ASSERT_TRUE(catalog) << catalog.error();
  std::string out;
  Report report([&](std::string_view t) { out += t; }, nullptr);
  RunNotes notes;
  check_session_tweaks(report, *host.ops, catalog->tweak, host.test_data_dir(), host, notes);
  // The skip and the priority check both count; the pass goes on.
  EXPECT_NE(out.find("OK   Shooter background_apps_lower\n"
                     "FAIL Shooter game_priority_high cannot change priority: Access is denied.\n"
                     "OK   Shooter shooter_mouse_accel_off\n"
                     "FAIL Shooter competitive_priority_high cannot change priority: Access is denied.\n"
                     "FAIL priority not High during session: Ok(Normal)\n"
                     "OK   Shooter session restored\n"),
            std::string::npos)
      << out;
  // Shooter has three: its two priority tweaks and the priority check. OpenWorld has two, as only
  // one of its tweaks sets the priority.
  EXPECT_EQ(report.failures(), 5);
  EXPECT_EQ(fail_lines(out), 5);
  // A tweak that never took effect leaves nothing to undo, so its failure does not count as a
  // failed undo.
  EXPECT_FALSE(notes.undo_failed);
  EXPECT_EQ(host.stand_ins_terminated, 1);
}

}  // namespace
}  // namespace vorflux

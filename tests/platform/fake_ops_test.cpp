// The fake's own behaviour where later tests rely on it.
#include <gtest/gtest.h>

#include <thread>

#include "support/fake_ops.hpp"

namespace vorflux::testing {
namespace {

// Key paths and value names match without regard to case, and a trailing backslash is ignored. The
// root is stricter: "hkcu" and the long form of a root name are both refused with an error.
TEST(FakeOps, RegistryFollowsTheRealSemantics) {
  FakeOps ops;
  // A missing key is a successful read with no value, not an error.
  EXPECT_EQ(ops.reg_read("HKCU\\Software\\Missing", "V").value(), std::nullopt);
  EXPECT_EQ(ops.reg_read("hkcu\\Software", "V").error(), "unsupported registry root in hkcu\\Software");
  EXPECT_EQ(ops.reg_write("HKEY_LOCAL_MACHINE\\X", "V", RegDword{1}).error(),
            "unsupported registry root in HKEY_LOCAL_MACHINE\\X");
  ASSERT_TRUE(ops.reg_write("HKCU\\Software\\Vorflux\\A", "V", RegSz{"x"}));
  EXPECT_EQ(ops.reg_read("HKCU\\software\\VORFLUX\\a\\", "v").value(), RegData(RegSz{"x"}));
  // Writing creates the keys on the way, so B is listed below although only B\C holds a value. The
  // listing gives direct children only, not C.
  ASSERT_TRUE(ops.reg_write("HKCU\\Software\\Vorflux\\B\\C", "", RegDword{2}));
  EXPECT_EQ(ops.reg_subkeys("HKCU\\Software\\Vorflux"), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(ops.reg_subkeys("HKCU\\Software\\Nope"), std::vector<std::string>{});
  EXPECT_EQ(ops.reg_subkeys("HKCU\\"), std::vector<std::string>{"Software"});
  // A root with nothing in it gives an empty list, as does the missing key above.
  EXPECT_EQ(ops.reg_subkeys("HKCC\\"), std::vector<std::string>{});
  // Deleting a missing value or key succeeds and creates and changes nothing.
  size_t before = ops.changes.size();
  EXPECT_TRUE(ops.reg_delete("HKCU\\Software\\Vorflux\\A", "Other"));
  EXPECT_TRUE(ops.reg_delete("HKCU\\Software\\Gone", "V"));
  EXPECT_FALSE(ops.has_key("HKCU\\Software\\Gone"));
  EXPECT_EQ(ops.changes.size(), before);
  EXPECT_TRUE(ops.reg_delete("HKCU\\Software\\Vorflux\\A", "V"));
  EXPECT_EQ(ops.get_reg("HKCU\\Software\\Vorflux\\A", "V"), std::nullopt);
  EXPECT_TRUE(ops.has_key("HKCU\\Software\\Vorflux\\A"));  // a value delete keeps the key
}

TEST(FakeOps, LogsOnlyChangesThatHappened) {
  FakeOps ops;
  ops.add_process(10, "game.exe");
  ops.fail(FakeOp::set_priority, "cannot change priority: Access is denied.");
  EXPECT_EQ(ops.set_priority(10, PriorityClass::high).error(),
            "cannot change priority: Access is denied.");
  // Process 11 does not exist, yet the set failure is returned: it is applied before the process
  // is looked up. Once the failures are cleared, the same call gives the lookup error.
  EXPECT_EQ(ops.set_priority(11, PriorityClass::high).error(),
            "cannot change priority: Access is denied.");
  ops.clear_failures();
  EXPECT_EQ(ops.set_priority(11, PriorityClass::high).error(),
            "cannot open process 11: The parameter is incorrect.");
  EXPECT_TRUE(ops.changes.empty());
  // Failed calls are counted here although they leave no entry in changes.
  EXPECT_EQ(ops.call_count(FakeOp::set_priority), 3);

  std::vector<FakeCall> seen_before;
  // Called with the change about to be made, while the old state can still be read. Each call is
  // copied so that the list can be compared with ops.changes afterwards.
  ops.before_change = [&](const FakeCall& c) {
    seen_before.push_back(c);
    EXPECT_EQ(ops.process(10).priority, PriorityClass::normal);  // not changed yet
  };
  ASSERT_TRUE(ops.set_priority(10, PriorityClass::high));
  EXPECT_EQ(ops.process(10).priority, PriorityClass::high);
  EXPECT_EQ(ops.changes, (std::vector<FakeCall>{{FakeOp::set_priority, "10|high"}}));
  EXPECT_EQ(seen_before, ops.changes);
  EXPECT_EQ(ops.priority_of(10).value(), PriorityClass::high);
}

TEST(FakeOps, FailureSwitchCanSkipAndLimitCalls) {
  FakeOps ops;
  // The last two arguments are the calls to let through first and the calls to fail after that.
  // With 1 and 1 the first write succeeds, the second fails and the third succeeds again.
  ops.fail(FakeOp::reg_write, "write registry value failed (5)", 1, 1);
  EXPECT_TRUE(ops.reg_write("HKCU\\A", "1", RegDword{1}));
  EXPECT_EQ(ops.reg_write("HKCU\\A", "2", RegDword{1}).error(), "write registry value failed (5)");
  EXPECT_TRUE(ops.reg_write("HKCU\\A", "3", RegDword{1}));
  // Operations without an error result give their failure value.
  ops.add_process(7, "a.exe");
  // The process is alive, uses 3D and is in the foreground, so the negative answers below can only
  // come from the failures.
  ops.process(7).uses_3d = true;
  ops.foreground = ForegroundApp{"C:\\a.exe", 7, 1.0f, true};
  for (FakeOp op : {FakeOp::process_alive, FakeOp::uses_3d_api, FakeOp::foreground_app,
                    FakeOp::scheme_exists, FakeOp::system_info}) {
    ops.fail(op);
  }
  EXPECT_FALSE(ops.process_alive(7));
  EXPECT_EQ(ops.uses_3d_api(7), std::nullopt);
  EXPECT_EQ(ops.foreground_app(), std::nullopt);
  EXPECT_FALSE(ops.scheme_exists(FakeOps::kBalanced));
  EXPECT_EQ(ops.system_info(), SystemInfo{});
}

// Scheme ids are compared as GUIDs, not as text: braces, capitals and missing dashes make no
// difference. Text that is no GUID is an error when switching or reading, but plain false from
// scheme_exists.
TEST(FakeOps, PowerUsesWrittenGuidsAndTheRealErrors) {
  FakeOps ops;
  EXPECT_EQ(ops.active_scheme().value(), FakeOps::kBalanced);
  EXPECT_TRUE(ops.scheme_exists("{8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C}"));
  EXPECT_FALSE(ops.scheme_exists("not a guid"));
  EXPECT_EQ(ops.set_active_scheme("xyz").error(), "bad GUID xyz");
  // "12345" is a valid GUID once padded with leading zeros, so it gets past the format check and
  // fails because no such scheme exists.
  EXPECT_EQ(ops.set_active_scheme("12345").error(), "switch power plan failed (2)");
  ASSERT_TRUE(ops.set_active_scheme("8C5E7FDAE8BF4A969A85A6E23A8C635C"));
  EXPECT_EQ(ops.active_scheme().value(), FakeOps::kHighPerformance);

  const char* sub = "54533251-82be-4824-96c1-47b60b740d00";
  const char* set = "0cc5b647-c1df-4637-891a-dec35c318583";
  // A setting that was never written has no default and reads as an error, even in a scheme that
  // exists.
  EXPECT_EQ(ops.read_power_setting(FakeOps::kBalanced, sub, set).error(),
            "read power setting failed (2)");
  EXPECT_EQ(ops.read_power_setting(FakeOps::kBalanced, "nope", set).error(), "bad GUID nope");
  ASSERT_TRUE(ops.write_power_setting(FakeOps::kBalanced, sub, set, 100, 50));
  EXPECT_EQ(ops.read_power_setting(FakeOps::kBalanced, sub, set).value(), (PowerValues{100, 50}));
  EXPECT_EQ(ops.active_scheme().value(), FakeOps::kHighPerformance);  // writing does not activate

  EXPECT_EQ(ops.set_power_mode("x").error(), "bad GUID x");
  ASSERT_TRUE(ops.set_power_mode("ded574b5-45a0-4f42-8737-46345c09c238"));
  EXPECT_EQ(ops.power_mode().value(), "ded574b5-45a0-4f42-8737-46345c09c238");
  // Turning support off also hides the mode that was set just before.
  ops.power_mode_supported = false;
  EXPECT_EQ(ops.power_mode().error(), "power mode is not supported on this Windows version");
  EXPECT_EQ(ops.set_power_mode("x").error(), "bad GUID x");  // the GUID is checked first
}

TEST(FakeOps, ProcessesAndKeepAwakePerThread) {
  FakeOps ops;
  ops.add_process(4, "game.exe", PriorityClass::above_normal);
  ops.add_process(2, "chrome.exe");
  // Process 4 was added first but is listed second, so the list does not follow the order of
  // adding.
  EXPECT_EQ(ops.list_processes().value(),
            (std::vector<ProcessEntry>{{"chrome.exe", 2}, {"game.exe", 4}}));
  ASSERT_TRUE(ops.set_power_throttling(4, false));
  EXPECT_EQ(ops.process(4).throttling, false);
  // No value differs from false: false is a stored choice, no value takes the choice back.
  ASSERT_TRUE(ops.set_power_throttling(4, std::nullopt));
  EXPECT_EQ(ops.process(4).throttling, std::nullopt);
  std::vector<std::uint32_t> ids = {256, 257, 258, 259};
  ASSERT_TRUE(ops.set_process_cpu_sets(4, ids));
  EXPECT_EQ(ops.process_cpu_sets(4).value(), ids);
  // An empty list clears the assignment, and reading it back succeeds with no ids.
  ASSERT_TRUE(ops.set_process_cpu_sets(4, {}));
  EXPECT_EQ(ops.process_cpu_sets(4).value(), std::vector<std::uint32_t>{});
  // The entry stays in the fake, but opening the process now gives the same error as an id that
  // was never added.
  ops.process(4).alive = false;
  EXPECT_FALSE(ops.process_alive(4));
  EXPECT_EQ(ops.priority_of(4).error(), "cannot open process 4: The parameter is incorrect.");

  ASSERT_TRUE(ops.keep_awake_request(true));
  // Joined at once, so the request has been handled before the state is read. A failed ASSERT in
  // the lambda would leave only the lambda, not the test.
  std::thread([&] { ASSERT_TRUE(ops.keep_awake_request(false)); }).join();
  EXPECT_TRUE(ops.keep_awake_active());  // another thread cannot end this thread's request
  ASSERT_TRUE(ops.keep_awake_request(false));
  EXPECT_FALSE(ops.keep_awake_active());
}

}  // namespace
}  // namespace vorflux::testing

/*
 * Tests functions that read or change the state of the whole machine: memory, mouse settings,
 * build number, power plans, standby list, icons and the logon task. Tests that change the mouse
 * or the build number save the old value first and write it back at the end. Several tests have
 * separate expectations for Wine, down to the exact message, and looser ones for Windows, where
 * the outcome depends on the machine and on the rights of the user.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/win/registry.hpp"
#include "platform/win/start_task.hpp"
#include "platform/win/win_child.hpp"
#include "platform/win/win_ops.hpp"
#include "util/win/win_util.hpp"

namespace vorflux::testing {
namespace {

constexpr const char* kHighPerformance = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
constexpr const char* kProcessorSubgroup = "54533251-82be-4824-96c1-47b60b740d00";
constexpr const char* kMinProcessorState = "893dee8e-2bef-41e0-89c6-b55d0929964c";

TEST(WinSystem, MemoryAndOwnUsage) {
  WinOps ops;
  auto free = ops.free_memory();
  ASSERT_TRUE(free) << free.error();
  EXPECT_GT(*free, 0u);
  OwnUsage usage = ops.own_usage();
  EXPECT_GT(usage.working_set_mb, 0u);
  Sleep(0);
  // Compared with "at least" because processor time may not have advanced between two readings
  // this close together.
  EXPECT_GE(ops.own_usage().cpu_ms, usage.cpu_ms);
}

TEST(WinSystem, KeepAwakeOnAndOff) {
  WinOps ops;
  // Both requests are made on one thread, on first and then off. The join has to come before the
  // end of the test because the thread uses ops by reference.
  std::thread([&] {
    EXPECT_TRUE(ops.keep_awake_request(true));
    EXPECT_TRUE(ops.keep_awake_request(false));
  }).join();
}

TEST(WinSystem, MouseRoundTripIsRestored) {
  WinOps ops;
  auto before = ops.mouse_params();
  ASSERT_TRUE(before) << before.error();
  // Each of the three numbers is switched between zero and non-zero, so all of them differ from
  // the current ones: {6, 10, 1} becomes {0, 0, 0} and the reverse. A setter that did nothing
  // would fail the next comparison.
  MouseParams changed = {(*before)[0] == 0 ? 6 : 0, (*before)[1] == 0 ? 10 : 0,
                         (*before)[2] == 0 ? 1 : 0};
  ASSERT_TRUE(ops.set_mouse_params(changed));
  EXPECT_EQ(ops.mouse_params().value(), changed);
  ASSERT_TRUE(ops.set_mouse_params(*before));
  EXPECT_EQ(ops.mouse_params().value(), *before);
}

// Writes under HKLM, which normally needs administrator rights, and puts back the original value
// in the form it was read.
TEST(WinSystem, BuildNumberFollowsTheRegistry) {
  WinOps ops;
  const std::string key = "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  auto original = win::reg_read(key, "CurrentBuildNumber");
  ASSERT_TRUE(original) << original.error();
  ASSERT_TRUE(original->has_value());
  // Only a string that is a plain number counts. A leading space or a DWORD gives 0, even though
  // the number itself is the same.
  struct Case {
    RegData stored;
    std::uint32_t build;
  } cases[] = {{RegSz{"22631"}, 22631}, {RegSz{" 22631"}, 0}, {RegDword{22631}, 0},
               {RegSz{"19045"}, 19045}};
  for (const auto& c : cases) {
    ASSERT_TRUE(win::reg_write(key, "CurrentBuildNumber", c.stored));
    // The same ops object is asked each time, so the build number has to be read anew on each call
    // and not kept from the first one.
    EXPECT_EQ(ops.system_info().build, c.build);
  }
  ASSERT_TRUE(win::reg_write(key, "CurrentBuildNumber", **original));
  EXPECT_EQ(win::reg_read(key, "CurrentBuildNumber").value(), *original);
  SystemInfo info = ops.system_info();
  // The copy made from c_str() stops at the first NUL, so the two are equal only if the name has
  // none inside.
  EXPECT_EQ(info.cpu_name, std::string(info.cpu_name.c_str()));  // no stray NULs
}

TEST(WinSystem, PowerPlansAndMode) {
  WinOps ops;
  // Malformed GUIDs come before the Wine branch because they must be refused with the same message
  // everywhere. The bad one is placed in turn as plan, subgroup and setting, and the message has
  // to quote that one.
  EXPECT_FALSE(ops.scheme_exists("not a guid"));
  EXPECT_EQ(ops.set_active_scheme("zz").error(), "bad GUID zz");
  EXPECT_EQ(ops.read_power_setting("zz", kProcessorSubgroup, kMinProcessorState).error(),
            "bad GUID zz");
  EXPECT_EQ(ops.read_power_setting(kHighPerformance, "{x}", kMinProcessorState).error(),
            "bad GUID {x}");
  EXPECT_EQ(ops.write_power_setting(kHighPerformance, kProcessorSubgroup, "q", 1, 1).error(),
            "bad GUID q");
  EXPECT_EQ(ops.set_power_mode("no mode").error(), "bad GUID no mode");
  if (running_on_wine()) {
    // Wine answers these "not implemented" (120) or lacks the functions.
    EXPECT_EQ(ops.active_scheme().error(), "read active power plan failed (120)");
    EXPECT_FALSE(ops.scheme_exists(kHighPerformance));
    EXPECT_TRUE(ops.set_active_scheme(kHighPerformance));
    EXPECT_EQ(ops.read_power_setting(kHighPerformance, kProcessorSubgroup, kMinProcessorState)
                  .error(),
              "read power setting failed (120)");
    EXPECT_EQ(ops.write_power_setting(kHighPerformance, kProcessorSubgroup, kMinProcessorState,
                                      100, 5)
                  .error(),
              "write power setting failed (120)");
    EXPECT_EQ(ops.power_mode().error(), "power mode is not supported on this Windows version");
    EXPECT_EQ(ops.set_power_mode("ded574b5-45a0-4f42-8737-46345c09c238").error(),
              "power mode is not supported on this Windows version");
  } else {
    // On Windows only reading is tested with valid GUIDs, so the user's power plan stays as it
    // was.
    auto active = ops.active_scheme();
    ASSERT_TRUE(active) << active.error();
    EXPECT_TRUE(ops.scheme_exists(*active));
    auto values = ops.read_power_setting(*active, kProcessorSubgroup, kMinProcessorState);
    EXPECT_TRUE(values) << values.error();
    EXPECT_TRUE(ops.power_mode()) << ops.power_mode().error();
  }
}

TEST(WinSystem, StandbyPurge) {
  WinOps ops;
  Status s = ops.purge_standby_list();
  if (running_on_wine()) {
    EXPECT_TRUE(s) << s.error();  // Wine accepts the command and does nothing
  } else if (!s) {
    // Without Wine the result depends on the rights of the user, so success and these two kinds of
    // failure are all accepted.
    EXPECT_TRUE(s.error().starts_with("purge standby list failed (0x") ||
                s.error().starts_with("missing administrator rights: "))
        << s.error();
  }
}

TEST(WinSystem, ExeIcon) {
  WinOps ops;
  wchar_t dir[MAX_PATH];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  std::string notepad = win::narrow(std::wstring(dir, n)) + "\\notepad.exe";
  auto icon = ops.exe_icon(notepad, 64);
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->size, 64u);
  ASSERT_EQ(icon->rgba.size(), 64u * 64u * 4u);
  bool visible = false;
  // Every fourth byte, starting at index 3, is the alpha of a pixel. If all of them were 0 the
  // icon would have the right size but be invisible.
  for (size_t i = 3; i < icon->rgba.size(); i += 4) visible |= icon->rgba[i] != 0;
  EXPECT_TRUE(visible);

  // The file exists but has no icon of its own, so the answer must be nullopt and not a general
  // icon for its type.
  auto text = std::filesystem::temp_directory_path() / "vorflux-no-icon.txt";
  { std::ofstream(text) << "no icon here"; }
  EXPECT_EQ(ops.exe_icon(reinterpret_cast<const char*>(text.u8string().c_str()), 64), std::nullopt);
  std::filesystem::remove(text);
  EXPECT_EQ(ops.exe_icon("C:\\does\\not\\exist.exe", 64), std::nullopt);
}

// Starts and ends with a deletion, so creation begins without an old task and no task is left
// behind. A start task that was set up on this machine before the run is gone afterwards.
TEST(WinSystem, StartWithWindowsTask) {
  // Deleting always succeeds once the tool ran, also when there is no task.
  EXPECT_TRUE(set_start_with_windows(false));
  Status on = set_start_with_windows(true);
  if (running_on_wine()) {
    // Wine's schtasks refuses /SC ONLOGON with exit code 1 and no output.
    ASSERT_FALSE(on);
    EXPECT_EQ(on.error(), "schtasks failed (exit 1)");
  } else {
    EXPECT_TRUE(on) << on.error();
    EXPECT_TRUE(set_start_with_windows(true)) << "a second creation replaces the task";
  }
  EXPECT_TRUE(set_start_with_windows(false));
}

TEST(WinSystem, TaskToolIsNotChosenByTheEnvironment) {
  // A SystemRoot pointing elsewhere must not decide what the elevated
  // program runs: the tool still comes from the system folder.
  wchar_t old[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"SystemRoot", old, MAX_PATH);
  // Makes sure that there is an old value in the buffer, since it is written back below.
  ASSERT_GT(n, 0u);
  SetEnvironmentVariableW(L"SystemRoot", L"C:\\vorflux-no-such-windows");
  // Deletion is the fitting probe because it succeeds whenever the tool could be run, with or
  // without a task. A path built from the false SystemRoot would not lead to the tool, and the
  // call would fail.
  Status off = set_start_with_windows(false);
  // Restored before the check, so the rest of the program has the real value again whatever the
  // outcome.
  SetEnvironmentVariableW(L"SystemRoot", old);
  EXPECT_TRUE(off) << off.error();
}

}  // namespace
}  // namespace vorflux::testing

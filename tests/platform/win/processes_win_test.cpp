/*
 * Runs the process functions against real child processes: priority, listing, aliveness, power
 * throttling, loaded 3-D modules and CPU sets. Most tests start a child that signals once it is
 * up, act on its process id, and then compare the result with a second reading or with Windows
 * itself. An id that no process should have covers the failure paths. Where Wine behaves
 * differently, its exact answer is expected, so a change there shows up as a failure.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "platform/process_rules.hpp"
#include "platform/win/processes.hpp"
#include "platform/win/win_child.hpp"
#include "platform/win/win_ops.hpp"
#include "support/child.hpp"
#include "util/win/win_util.hpp"

// Signals only when given an event name, then stays alive for a minute so that the parent has a
// live process to work on.
VORFLUX_CHILD_MODE(platform_idle) {
  if (!args.empty()) vorflux::testing::signal_ready(args[0]);
  Sleep(60000);
  return 0;
}

VORFLUX_CHILD_MODE(platform_exit) { return static_cast<int>(std::stoul(args.at(0))); }

VORFLUX_CHILD_MODE(platform_opengl) {
  // The library is loaded before the signal, so the parent cannot look at the module list too
  // early. If loading fails the child exits without signalling, and the parent's wait reports it.
  if (!LoadLibraryW(L"opengl32.dll")) return 2;
  vorflux::testing::signal_ready(args.at(0));
  Sleep(60000);
  return 0;
}

namespace vorflux::testing {
namespace {

// A child that is running and has told us so.
struct ReadyChild {
  explicit ReadyChild(const std::string& mode) : child(mode, {ready.name()}) {
    // A non-fatal check, because the fatal kind returns from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(ready.wait()) << mode << " did not start";
  }
  // Must stay declared before child: members are built in this order, and the child's arguments
  // need the name of an event that already exists.
  ReadyEvent ready;
  WinChild child;
};

// Each class is read back twice, through our own reader and straight from Windows. A matching
// mistake in our setter and getter would pass the first check but not the second.
TEST(WinProcesses, PriorityOfAChildInEveryClass) {
  WinOps ops;
  ReadyChild c("platform_idle");
  EXPECT_EQ(ops.priority_of(c.child.pid()).value(), PriorityClass::normal);
  for (PriorityClass cls : {PriorityClass::idle, PriorityClass::below_normal,
                            PriorityClass::normal, PriorityClass::above_normal,
                            PriorityClass::high}) {
    ASSERT_TRUE(ops.set_priority(c.child.pid(), cls));
    EXPECT_EQ(ops.priority_of(c.child.pid()).value(), cls) << static_cast<int>(cls);
    EXPECT_EQ(GetPriorityClass(c.child.handle()), windows_priority_class(cls));
  }
}

TEST(WinProcesses, ListAndAliveness) {
  WinOps ops;
  ReadyChild c("platform_idle");
  auto list = ops.list_processes();
  ASSERT_TRUE(list) << list.error();
  auto it = std::find_if(list->begin(), list->end(),
                         [&](const ProcessEntry& e) { return e.pid == c.child.pid(); });
  ASSERT_NE(it, list->end());
  // The list holds the bare file name, without its folder.
  EXPECT_EQ(it->exe, "vorflux_tests.exe");
  EXPECT_TRUE(ops.process_alive(c.child.pid()));
  EXPECT_TRUE(ops.process_alive(GetCurrentProcessId()));

  // A process that has ended, also one whose exit code is STILL_ACTIVE's 259;
  // the handles we hold keep both process objects (and ids) in place.
  for (const wchar_t* code : {L"0", L"259"}) {
    WinChild done("platform_exit", {code});
    ASSERT_EQ(done.wait(), static_cast<DWORD>(std::stoul(code)));
    EXPECT_FALSE(ops.process_alive(done.pid())) << "exit code " << win::narrow(code);
  }
  EXPECT_FALSE(ops.process_alive(0xFFFFFFF0u));
}

// Stands in for OpenProcess and refuses any request that includes the right to wait, passing the
// others on. This forces the aliveness check to reach its answer without waiting on the process.
HANDLE WINAPI open_without_synchronize(DWORD access, BOOL inherit, DWORD pid) {
  if (access & SYNCHRONIZE) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return OpenProcess(access, inherit, pid);
}

// Refuses everything with "access denied", an error that differs from the one for an id that does
// not exist. The aliveness check has to keep the two apart.
HANDLE WINAPI open_refused(DWORD, BOOL, DWORD) {
  SetLastError(ERROR_ACCESS_DENIED);
  return nullptr;
}

// A process that refuses the right to wait on it is not taken for exited.
TEST(WinProcesses, AlivenessWhenWaitingIsRefused) {
  ReadyChild c("platform_idle");
  EXPECT_TRUE(win::process_alive_with(c.child.pid(), open_without_synchronize));
  EXPECT_TRUE(win::process_alive_with(GetCurrentProcessId(), open_without_synchronize));
  // Exit code 0 is used here, not 259: without the right to wait, a query of the exit code could
  // not tell 259 from a running process.
  WinChild done("platform_exit", {L"0"});
  ASSERT_EQ(done.wait(), 0u);
  EXPECT_FALSE(win::process_alive_with(done.pid(), open_without_synchronize));
  EXPECT_FALSE(win::process_alive_with(0xFFFFFFF0u, open_without_synchronize));
  // Refused even a query: it exists, so it is not reported gone.
  EXPECT_TRUE(win::process_alive_with(c.child.pid(), open_refused));
}

TEST(WinProcesses, ErrorsNameTheProcess) {
  WinOps ops;
  const std::uint32_t gone = 0xFFFFFFF0u;
  // The id is printed as an unsigned decimal: 0xFFFFFFF0 is 4294967280.
  std::string prefix = "cannot open process 4294967280: ";
  for (const std::string& error :
       {ops.priority_of(gone).error(), ops.set_priority(gone, PriorityClass::high).error(),
        ops.set_power_throttling(gone, false).error(), ops.process_cpu_sets(gone).error(),
        ops.set_process_cpu_sets(gone, {}).error()}) {
    EXPECT_TRUE(error.starts_with(prefix)) << error;
    EXPECT_GT(error.size(), prefix.size()) << error;  // with the system's message
  }
}

TEST(WinProcesses, PowerThrottling) {
  WinOps ops;
  ReadyChild c("platform_idle");
  // The empty optional is a third setting beside on and off, and must be accepted like them.
  for (std::optional<bool> value : {std::optional<bool>(false), std::optional<bool>(true),
                                    std::optional<bool>()}) {
    Status s = ops.set_power_throttling(c.child.pid(), value);
    if (running_on_wine()) {
      // Wine refuses ProcessPowerThrottling with ERROR_INVALID_FUNCTION.
      ASSERT_FALSE(s);
      EXPECT_EQ(s.error(), "cannot change power throttling: " + win::system_message(1));
    } else {
      EXPECT_TRUE(s) << s.error();
    }
  }
}

// The answer has three states: true, false, and nullopt when the process cannot be examined. Each
// one is checked against a different process.
TEST(WinProcesses, ThreeDApiModules) {
  WinOps ops;
  {
    ReadyChild c("platform_opengl");
    EXPECT_EQ(ops.uses_3d_api(c.child.pid()), true);
  }
  {
    // The command processor loads no 3-D library (a child copy of this
    // program would carry whatever the test program itself imports).
    wchar_t dir[MAX_PATH];
    UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    std::wstring cmd = std::wstring(dir, n) + L"\\cmd.exe";
    // Kept in a writable string because CreateProcessW may modify its command line argument.
    std::wstring line = L"cmd.exe /q /k";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE in_read = nullptr, in_write = nullptr;
    ASSERT_TRUE(CreatePipe(&in_read, &in_write, &inherit, 0));
    // Only the read end may be inherited. If cmd also held a write end, closing ours would no
    // longer end its input.
    SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in_read;  // cmd waits for a line that never comes
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(cmd.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &si, &pi));
    // The child has its own inherited copy by now. The write end stays open until the end of the
    // test, which keeps cmd waiting for input.
    CloseHandle(in_read);
    WaitForInputIdle(pi.hProcess, 5000);
    std::optional<bool> answer;
    // A process that is just starting may not give an answer yet, so nullopt is retried up to 100
    // times, about 2 seconds. Only a definite false passes.
    for (int i = 0; i < 100 && !answer; ++i) {
      answer = ops.uses_3d_api(pi.dwProcessId);
      if (!answer) Sleep(20);
    }
    EXPECT_EQ(answer, false);
    // The /k switch keeps cmd running, so it is ended here and waited for before its handles are
    // closed.
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(in_write);
  }
  EXPECT_EQ(ops.uses_3d_api(0xFFFFFFF0u), std::nullopt);
}

TEST(WinProcesses, CpuSets) {
  WinOps ops;
  std::vector<CpuSetInfo> sets = ops.system_cpu_sets();
  ASSERT_FALSE(sets.empty());
  EXPECT_EQ(ops.system_cpu_sets(), sets);  // computed once, the same every time
  ReadyChild c("platform_idle");
  std::vector<std::uint32_t> first = {sets[0].id};
  auto read = ops.process_cpu_sets(c.child.pid());
  if (running_on_wine()) {
    // Wine has no GetProcessDefaultCpuSets, and its SetProcessDefaultCpuSets does nothing.
    ASSERT_FALSE(read);
    // Code 120 is the Windows error for a call that is not implemented.
    EXPECT_EQ(read.error(), "cannot read the game's CPU cores: " + win::system_message(120));
    EXPECT_TRUE(ops.set_process_cpu_sets(c.child.pid(), first));
    EXPECT_TRUE(ops.set_process_cpu_sets(c.child.pid(), {}));
  } else {
    ASSERT_TRUE(read) << read.error();
    // An empty list means that the process has no CPU sets assigned. Writing an empty list
    // therefore removes the assignment made below.
    EXPECT_TRUE(read->empty());
    ASSERT_TRUE(ops.set_process_cpu_sets(c.child.pid(), first));
    EXPECT_EQ(ops.process_cpu_sets(c.child.pid()).value(), first);
    ASSERT_TRUE(ops.set_process_cpu_sets(c.child.pid(), {}));
    EXPECT_TRUE(ops.process_cpu_sets(c.child.pid()).value().empty());
  }
}

}  // namespace
}  // namespace vorflux::testing

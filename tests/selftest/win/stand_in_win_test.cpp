// The self-test's stand-in game process under Windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/win/win_ops.hpp"
#include "selftest/win/selftest_win.hpp"

namespace vorflux {
namespace {

TEST(SelftestStandIn, IsASystemCmdThatLivesUntilTerminated) {
  auto stand_in = start_win_stand_in();
  ASSERT_TRUE(stand_in) << stand_in.error();
  const std::uint32_t pid = (*stand_in)->pid();
  WinOps ops;
  EXPECT_TRUE(ops.process_alive(pid));
  EXPECT_EQ(ops.priority_of(pid), Result<PriorityClass>{PriorityClass::normal});
  auto processes = ops.list_processes();
  ASSERT_TRUE(processes) << processes.error();
  EXPECT_NE(std::find(processes->begin(), processes->end(), ProcessEntry{"cmd.exe", pid}),
            processes->end());

  Sleep(1500);  // the pings keep it running
  EXPECT_TRUE(ops.process_alive(pid));
  (*stand_in)->terminate();
  bool ended = false;
  // Termination need not show at once, so it is polled: at most 100 rounds of 20 ms, about 2
  // seconds, stopping at the first round that finds it gone.
  for (int i = 0; i < 100 && !ended; ++i) {
    ended = !ops.process_alive(pid);
    if (!ended) Sleep(20);
  }
  EXPECT_TRUE(ended);
  (*stand_in)->terminate();  // a second time is harmless
}

}  // namespace
}  // namespace vorflux

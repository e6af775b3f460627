// The one-instance rule on its own: an instance that runs is handed over
// to, one that has begun to end is waited for until it is gone, and one
// that does not end in time is neither joined nor handed over to. Most
// instances here live on a thread of its own (the owner of its life mutex,
// as the main thread is in the program) under names no program uses.
#include "main/win/single_instance.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "main/win/crash_win.hpp"
#include "platform/crash.hpp"
#include "support/child.hpp"
#include "support/temp_dir.hpp"
#include "support/win/run.hpp"
#include "support/win/wait.hpp"

namespace vorflux {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::wstring test_name(const wchar_t* what, int n) {
  return L"Local\\Vorflux.Test." + std::wstring(what) + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
         std::to_wstring(n);
}

// An instance that claims at once, gives up its claim when told to begin
// ending and ends (its thread) when told to end, still owning its life
// mutex: as a process that ends lets go of it.
class OtherInstance {
 public:
  explicit OtherInstance(int n) : instance_(test_name(L"Claim", n), test_name(L"Life", n)) {
    thread_ = std::thread([this] {
      claimed_.set_value(instance_.claim(0ms));
      begin_ending_.get_future().wait();
      instance_.give_up_claim();
      end_.get_future().wait();
    });
  }
  ~OtherInstance() {
    begin_ending();
    end();
    thread_.join();
  }
  InstanceClaim claimed() { return claimed_.get_future().get(); }
  void begin_ending() {
    if (!begun_) begin_ending_.set_value();
    begun_ = true;
  }
  void end() {
    if (!ended_) end_.set_value();
    ended_ = true;
  }
  // Ends after `delay`, from another thread.
  std::thread end_after(std::chrono::milliseconds delay) {
    return std::thread([this, delay] {
      std::this_thread::sleep_for(delay);
      end();
    });
  }

 private:
  SingleInstance instance_;
  std::promise<InstanceClaim> claimed_;
  std::promise<void> begin_ending_, end_;
  bool begun_ = false, ended_ = false;
  std::thread thread_;
};

TEST(SingleInstanceRule, ClaimsAgainstAnotherInstance) {
  enum class Other { none, running, ends_soon, never_ends };
  struct Case {
    Other other;
    InstanceClaim expected;
    std::chrono::milliseconds least, most;  // the time the claim took
  };
  const Case cases[] = {
      {Other::none, InstanceClaim::ours, 0ms, 200ms},
      {Other::running, InstanceClaim::running, 0ms, 200ms},
      {Other::ends_soon, InstanceClaim::ours, 250ms, 1500ms},
      {Other::never_ends, InstanceClaim::ending, 550ms, 2000ms},
  };
  int n = 0;
  for (const Case& c : cases) {
    ++n;
    SCOPED_TRACE(n);
    std::optional<OtherInstance> other;
    std::thread ender;
    if (c.other != Other::none) {
      other.emplace(n);
      ASSERT_EQ(other->claimed(), InstanceClaim::ours);
      if (c.other != Other::running) other->begin_ending();
      if (c.other == Other::ends_soon) ender = other->end_after(300ms);
    }
    SingleInstance start(test_name(L"Claim", n), test_name(L"Life", n));
    if (c.other == Other::running) {
      EXPECT_TRUE(start.any_exists());
    } else if (c.other != Other::none) {
      Sleep(50);  // the claim given up, the life mutex still held
      EXPECT_TRUE(start.any_exists()) << "an ending instance still counts for restore-all";
    }
    const Clock::time_point t0 = Clock::now();
    EXPECT_EQ(start.claim(600ms), c.expected);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0);
    EXPECT_GE(took, c.least);
    EXPECT_LE(took, c.most);
    if (ender.joinable()) ender.join();
    if (c.other == Other::never_ends) {
      // It gave the claim up again: once the other has ended, a later start
      // is the one.
      other.reset();
      SingleInstance later(test_name(L"Claim", n), test_name(L"Life", n));
      EXPECT_EQ(later.claim(1000ms), InstanceClaim::ours);
    }
  }
}

TEST(SingleInstanceRule, NothingExistsOnceEveryInstanceIsGone) {
  {
    OtherInstance other(100);
    ASSERT_EQ(other.claimed(), InstanceClaim::ours);
  }
  SingleInstance probe(test_name(L"Claim", 100), test_name(L"Life", 100));
  EXPECT_FALSE(probe.any_exists());
}

// A claim given up by the instance that has begun to end is taken by the
// next start, which then owns the life mutex: a third start is handed over
// to it and does not wait.
TEST(SingleInstanceRule, TheStartThatWaitedIsTheRunningOne) {
  auto other = std::make_unique<OtherInstance>(200);
  ASSERT_EQ(other->claimed(), InstanceClaim::ours);
  other->begin_ending();
  std::thread ender = other->end_after(100ms);
  SingleInstance second(test_name(L"Claim", 200), test_name(L"Life", 200));
  EXPECT_EQ(second.claim(2000ms), InstanceClaim::ours);
  ender.join();
  other.reset();
  std::promise<InstanceClaim> third;
  std::thread([&] {
    SingleInstance start(test_name(L"Claim", 200), test_name(L"Life", 200));
    third.set_value(start.claim(2000ms));
  }).join();
  EXPECT_EQ(third.get_future().get(), InstanceClaim::running);
}

// The running instance, under the program's own names, crashes and keeps
// its error box up.
VORFLUX_CHILD_MODE(instance_crashes_with_its_box) {
  install_windows_crash_reporter(true);
  if (this_instance().claim(0ms) != InstanceClaim::ours) return 3;
  fatal("start watcher");
}

// While its crash box is up, an instance is no longer handed over to: a
// new start waits for it to end once the box is closed.
TEST(SingleInstanceRule, ACrashedInstanceWithItsBoxIsWaitedFor) {
  testing::TempDir dir{"instance-crash"};
  std::future<testing::RunResult> child = std::async(std::launch::async, [&] {
    return testing::run_program(testing::test_exe_dir() + L"vorflux_tests.exe",
                                {L"--vorflux-child=instance_crashes_with_its_box"},
                                {{L"VORFLUX_DATA_DIR", dir.path().wstring()}});
  });
  HWND box = nullptr;
  ASSERT_TRUE(testing::wait_until([&] { return (box = FindWindowW(L"#32770", L"Vorflux")) != nullptr; }, 30000));
  std::future<InstanceClaim> start = std::async(std::launch::async, [] {
    SingleInstance instance(kSingleInstanceMutex, kInstanceLifeMutex);
    return instance.claim(20000ms);
  });
  EXPECT_EQ(start.wait_for(500ms), std::future_status::timeout) << "it did not wait for the crashed instance";
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(start.get(), InstanceClaim::ours);
  const testing::RunResult r = child.get();
  EXPECT_NE(r.exit_code, 0u);
  EXPECT_NE(r.exit_code, 3u) << r.out;
  EXPECT_TRUE(r.out.starts_with("crashed: ")) << r.out;
}

}  // namespace
}  // namespace vorflux

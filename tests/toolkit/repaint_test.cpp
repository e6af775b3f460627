#include "toolkit/repaint.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "toolkit/context.hpp"

namespace vorflux::toolkit {
namespace {

using std::chrono::milliseconds;

TEST(RepaintScheduler, DeadlinesAndFrames) {
  const Clock::time_point t0 = Clock::now();
  struct Case {
    const char* name;
    std::vector<int> requests_ms;  // requests at t0 + n
    int frame_ms;                  // a frame starts then
    bool due_before_frame;
    std::optional<int> deadline_after_ms;  // what is left after the frame
  };
  const Case cases[] = {
      {"nothing asked", {}, 0, false, std::nullopt},
      {"now is met by the next frame", {0}, 0, true, std::nullopt},
      {"the earliest request wins", {1000, 200}, 0, false, 200},
      {"a delayed request waits for its time", {1000}, 500, false, 1000},
      {"a frame at the deadline meets it", {1000}, 1000, true, std::nullopt},
      {"later requests never push an earlier one back", {100, 5000}, 100, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RepaintScheduler s;
    for (int ms : c.requests_ms) s.request_at(t0 + milliseconds(ms));
    Clock::time_point frame = t0 + milliseconds(c.frame_ms);
    // Must be asked before frame_started, which drops a deadline the frame has reached: a request
    // at 1000 with a frame at 1000 is due here and leaves no deadline, while a frame at 500 is not
    // due and leaves 1000.
    EXPECT_EQ(s.due(frame), c.due_before_frame);
    s.frame_started(frame);
    auto d = s.deadline();
    // ASSERT ends the test on a mismatch, so the expected value is never dereferenced when it is
    // empty.
    ASSERT_EQ(d.has_value(), c.deadline_after_ms.has_value());
    if (d) {
      EXPECT_EQ(*d, t0 + milliseconds(*c.deadline_after_ms));
    }
  }
}

TEST(RepaintScheduler, WakesOnlyWhenTheDeadlineMovesForward) {
  RepaintScheduler s;
  int wakes = 0;
  s.set_waker([&] { ++wakes; });
  const Clock::time_point t0 = Clock::now();
  s.request_at(t0 + milliseconds(1000));
  s.request_at(t0 + milliseconds(2000));  // later: nothing new to wake for
  s.request_at(t0 + milliseconds(500));
  EXPECT_EQ(wakes, 2);
  s.set_waker(nullptr);
  // Earlier than the pending 500 ms, so it would wake if a waker were set; the request itself
  // still counts.
  s.request_at(t0);
  EXPECT_EQ(wakes, 2);
  EXPECT_EQ(s.requests(), 4u);
}

TEST(RepaintScheduler, RequestsFromManyThreads) {
  RepaintScheduler s;
  std::atomic<int> wakes{0};
  s.set_waker([&] { wakes.fetch_add(1); });
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      // Delays cycle through 0, 1 and 2 ms, so some requests compete to move the deadline and
      // others leave it alone.
      for (int i = 0; i < 200; ++i) s.request_after(milliseconds(i % 3));
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(s.requests(), 1600u);
  EXPECT_TRUE(s.deadline().has_value());
  // How many requests move the deadline depends on how the threads interleave, so only a lower
  // bound holds.
  EXPECT_GE(wakes.load(), 1);
  EXPECT_TRUE(s.due(Clock::now() + milliseconds(10)));
}

// The window clears the waker just before it is destroyed: a wake already
// under way on another thread must be over by then, or it would post to a
// window that no longer exists.
TEST(RepaintScheduler, ClearingTheWakerWaitsForAWakeUnderWay) {
  RepaintScheduler s;
  std::mutex m;
  std::condition_variable cv;
  bool entered = false, release = false, finished = false;
  s.set_waker([&] {
    std::unique_lock lock(m);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
    finished = true;
  });
  // The waker runs on the requesting thread, which now blocks inside it until release is set.
  std::thread requester([&] { s.request_now(); });
  {
    // Clearing must not start before the waker has been entered, or no wake would be under way to
    // wait for.
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return entered; });
  }
  std::atomic<bool> cleared{false};
  bool finished_when_cleared = false;
  std::thread clearer([&] {
    s.set_waker(nullptr);
    std::lock_guard lock(m);
    finished_when_cleared = finished;
    cleared = true;
  });
  // Gives the clearer time to return too early; a slow thread start cannot make the check below
  // fail.
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_FALSE(cleared.load());
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  requester.join();
  clearer.join();
  EXPECT_TRUE(finished_when_cleared);
}

// A frame that changed the screen is followed by another until one draws
// what the screen shows; a layout that never settles stops at the cap, and
// a frame asked for again starts a new count.
TEST(Settling, FollowsAChangeUntilAFrameIsUnchangedAndNoFurtherThanItsCap) {
  Settling s;
  EXPECT_FALSE(s.due());
  s.frame_done(true, false);
  EXPECT_FALSE(s.due()) << "an unchanged frame needs no other";
  s.frame_done(true, true);
  EXPECT_TRUE(s.due());
  s.frame_done(false, true);
  EXPECT_TRUE(s.due()) << "a settling frame that changed the screen again";
  s.frame_done(false, false);
  EXPECT_FALSE(s.due()) << "settled";

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    s.frame_done(true, true);
    int settling = 0;
    for (; s.due() && settling < 100; ++settling) s.frame_done(false, true);
    EXPECT_EQ(settling, Settling::kMaxFrames);
  }
}

TEST(RepaintHandle, StaysSafeAfterTheWindowIsGone) {
  RepaintHandle handle;
  handle.request_repaint();  // an empty handle does nothing
  {
    Context ctx;
    handle = ctx.repaint_handle();
    int wakes = 0;
    ctx.scheduler()->set_waker([&] { ++wakes; });
    handle.request_repaint();
    EXPECT_EQ(wakes, 1);
  }
  // The context (and its waker) is gone; the handle still works.
  handle.request_repaint();
  handle.request_repaint_after(milliseconds(5));
}

}  // namespace
}  // namespace vorflux::toolkit

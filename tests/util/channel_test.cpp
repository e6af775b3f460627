// The unbounded many-sender channel: order, timeouts, closing when the last
// sender goes, and a receiver that went away.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "util/channel.hpp"

namespace vorflux {
namespace {

using namespace std::chrono_literals;

TEST(Channel, ValuesArriveInOrderThenTimeout) {
  auto [tx, rx] = make_channel<int>();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(tx.send(i));
  for (int i = 0; i < 5; ++i) {
    // A zero wait still hands over a value that is already queued; the waiting time matters only
    // when the queue is empty.
    auto got = rx.recv_for(0ms);
    ASSERT_EQ(got.status, RecvStatus::value);
    EXPECT_EQ(got.value, i);
  }
  EXPECT_EQ(rx.try_recv().status, RecvStatus::timeout);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(rx.recv_for(20ms).status, RecvStatus::timeout);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 20ms);
}

TEST(Channel, ClosesWhenTheLastSenderGoesAfterItsValues) {
  auto [tx, rx] = make_channel<int>();
  {
    Sender<int> copy = tx;
    Sender<int> moved = std::move(tx);  // the moved-from one counts no more
    // Resetting the moved-from handle must drop nothing. Were it counted, the later resets of copy
    // and moved would close the channel and the check that `assigned` holds it open would fail.
    tx.reset();
    EXPECT_TRUE(copy.send(1));
    EXPECT_TRUE(moved.send(2));
    Sender<int> assigned;
    assigned = copy;
    copy.reset();
    moved.reset();
    EXPECT_EQ(rx.try_recv().value, 1);
    EXPECT_EQ(rx.try_recv().status, RecvStatus::value);
    EXPECT_EQ(rx.try_recv().status, RecvStatus::timeout);  // `assigned` still holds it open
    EXPECT_TRUE(assigned.send(3));
  }
  EXPECT_EQ(rx.try_recv().value, 3);  // sent before the close
  EXPECT_EQ(rx.try_recv().status, RecvStatus::closed);
  EXPECT_EQ(rx.recv_for(1s).status, RecvStatus::closed);  // at once
}

TEST(Channel, SendFailsWithoutAReceiver) {
  auto [tx, rx] = make_channel<int>();
  { Receiver<int> gone = std::move(rx); }
  EXPECT_FALSE(tx.send(1));
  // An endpoint made without make_channel acts like one whose other side is gone.
  EXPECT_FALSE(Sender<int>().send(1));
  EXPECT_EQ(Receiver<int>().try_recv().status, RecvStatus::closed);
}

TEST(Channel, WaitingReceiverWakesForAValueAndForTheClose) {
  auto [tx, rx] = make_channel<int>();
  // tx is moved, not copied: a sender left in the test body would keep the channel open and the
  // second recv_for would end in a timeout.
  std::thread sender([tx = std::move(tx)]() mutable {
    std::this_thread::sleep_for(20ms);
    tx.send(42);
    std::this_thread::sleep_for(20ms);
    tx.reset();
  });
  const auto t0 = std::chrono::steady_clock::now();
  auto got = rx.recv_for(10s);
  EXPECT_EQ(got.value, 42);
  EXPECT_EQ(rx.recv_for(10s).status, RecvStatus::closed);
  // Five seconds is less than a single wait of 10 s, so a receiver that slept through either event
  // fails here.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
  sender.join();
}

TEST(Channel, ManySendersLoseNothing) {
  auto [tx, rx] = make_channel<int>();
  constexpr int kThreads = 4, kEach = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([tx, t] {
      // The value names its sender: with kEach 2000, 4001 is t = 2, i = 1, and the receiver gets t
      // back by division.
      for (int i = 0; i < kEach; ++i) tx.send(t * kEach + i);
    });
  // Only the threads' copies may remain, or the loop below would end in a timeout instead of
  // closed.
  tx.reset();
  std::vector<int> last(kThreads, -1);
  int received = 0;
  for (;;) {
    auto got = rx.recv_for(10s);
    if (got.status != RecvStatus::value) {
      EXPECT_EQ(got.status, RecvStatus::closed);
      break;
    }
    const int t = *got.value / kEach;
    EXPECT_GT(*got.value, last[t]);  // each sender's values stay in order
    last[t] = *got.value;
    ++received;
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(received, kThreads * kEach);
}

}  // namespace
}  // namespace vorflux

/*
 * Runs the crash reporter with hooks that record each step as text in one list, so a test can
 * compare both the steps and their order. The two hooks that would never return throw instead,
 * which brings control back to the test. What a report does depends on whether another one has
 * already begun, and on which thread.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/crash.hpp"

namespace vorflux {
namespace {

struct Ended {};  // thrown by the test hooks instead of ending the process

class CrashReporter : public ::testing::Test {
 protected:
  // The crash state outlives the report, as the hooks throw instead of ending the process. Without
  // this reset the next test's first crash would count as a second one.
  void TearDown() override { testing::reset_crash_reporter(); }

  void install(bool has_window, std::function<void()> box_fails = {}) {
    CrashHooks h;
    h.log = [this](std::string_view t) { events.push_back("log:" + std::string(t)); };
    h.write_stderr = [this](std::string_view t) { events.push_back("stderr:" + std::string(t)); };
    h.show_box = [this, box_fails](std::string_view t) {
      // Runs before the event is recorded, so a box that fails leaves no "box:" entry.
      if (box_fails) box_fails();
      events.push_back("box:" + std::string(t));
    };
    h.terminate = [this] {
      events.push_back("end");
      throw Ended{};
    };
    h.wait_forever = [this] {
      events.push_back("wait");
      throw Ended{};
    };
    install_crash_reporter(has_window, std::move(h));
  }

  std::vector<std::string> events;
};

TEST(CrashReportText, PlaceAndOptionalMessage) {
  EXPECT_EQ(crash_report_text({"src/main/x.cpp:10:5", std::nullopt}), "crashed: src/main/x.cpp:10:5");
  EXPECT_EQ(crash_report_text({"src/main/x.cpp:10:5", "start watcher"}),
            "crashed: src/main/x.cpp:10:5:\nstart watcher");
}

TEST_F(CrashReporter, WindowModeLogsWritesShowsThenEnds) {
  install(true);
  EXPECT_THROW(report_panic({"f.cpp:1:2", "boom"}), Ended);
  std::vector<std::string> want = {"log:crashed: f.cpp:1:2:\nboom", "stderr:crashed: f.cpp:1:2:\nboom\n",
                                   "box:crashed: f.cpp:1:2:\nboom", "end"};
  EXPECT_EQ(events, want);
  EXPECT_TRUE(crash_in_progress());
}

TEST_F(CrashReporter, WindowlessModeShowsNoBox) {
  install(false);
  // Has to stay directly above the fatal call, since the expected place is this line plus one.
  const int line = __LINE__ + 1;
  EXPECT_THROW(fatal("start tray"), Ended);
  ASSERT_EQ(events.size(), 3u);
  // The place is the call's own: the file from the source root, its line.
  const std::string place = "log:crashed: tests/platform/crash_test.cpp:" + std::to_string(line) + ":";
  EXPECT_TRUE(events[0].starts_with(place)) << events[0];
  EXPECT_TRUE(events[0].ends_with(":\nstart tray")) << events[0];
  EXPECT_EQ(events[2], "end");
}

TEST_F(CrashReporter, SecondCrashWhileReportingOnlyLogsAndWaits) {
  install(true);
  EXPECT_THROW(report_panic({"first", std::nullopt}), Ended);
  events.clear();
  // A different thread is needed, because a second crash on the reporting thread ends at once. The
  // throw is checked inside the lambda: an exception leaving a thread function would terminate the
  // test program.
  std::thread other([] { EXPECT_THROW(report_panic({"second", "again"}), Ended); });
  other.join();
  std::vector<std::string> want = {"log:crashed: second:\nagain", "wait"};
  EXPECT_EQ(events, want);
}

TEST_F(CrashReporter, ACrashInsideTheReportEndsAtOnce) {
  // The box itself fails, on the reporting thread: no waiting forever.
  install(true, [] { report_panic({"inside the box", std::nullopt}); });
  // The nested report ends the process without logging its own text. Its Ended passes through the
  // box hook and the outer report, hence a single "end".
  EXPECT_THROW(report_panic({"first", std::nullopt}), Ended);
  std::vector<std::string> want = {"log:crashed: first", "stderr:crashed: first\n", "end"};
  EXPECT_EQ(events, want);
}

}  // namespace
}  // namespace vorflux

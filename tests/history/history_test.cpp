/*
 * Runs finished game sessions through record_history and checks the record, the summary and the
 * stored history.json. A synthetic capture is fed evenly spaced frames, record_history combines it
 * with the session and the clock, and load_history reads the result back from a temporary folder.
 * The clock is fixed, so start times can be compared exactly. Other tests write history.json
 * first, to check trimming, summaries and the handling of unreadable content.
 */
#include <gtest/gtest.h>

#include "frames/synthetic_capture.hpp"
#include "storage/store.hpp"
#include "support/temp_dir.hpp"
#include "watcher/history.hpp"

namespace vorflux {
namespace {

namespace fs = std::filesystem;
using std::chrono::minutes;
using std::chrono::seconds;

constexpr std::uint32_t kPid = 77;
constexpr std::int64_t kFrameTicks = 166'667;  // 16.6667 ms at 10 MHz

// The arguments are those that trimming and summaries depend on; the rest is filler, with 1000
// frames, 2 optimizations and low01_fps at half of low1_fps.
Record record(std::string exe, double mins, double avg, double low1, std::uint64_t started = 1) {
  return Record{std::move(exe), "Name", started, mins, 1000, avg, low1, low1 / 2, 2};
}

class HistoryTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::SyntheticCapture backend;
  GameSession session;
  // With the start set 30 minutes before now, the expected start time is 1'700'001'800 - 1800 =
  // 1'700'000'000.
  HistoryClock clock{1'700'001'800, std::chrono::steady_clock::time_point(std::chrono::hours(10))};

  HistoryTest() {
    // The mixed-case path is deliberate: the record must hold just the file name in lower case,
    // "thegame.exe".
    session.game = Detection{DetectionVerdict::game, "The Game", "D:\\Games\\The Game\\TheGame.EXE",
                             DetectedBy::known_game, Genre::shooter};
    session.pid = kPid;
    session.started = clock.now - minutes(30);
    // Of these three, "B" carries the text "refused" and isn't counted, while "C" with its note
    // is, so a record shows 2 optimizations.
    session.optimizations = {{"a", "A", std::nullopt, std::nullopt, false},
                             {"b", "B", "refused", std::nullopt, false},
                             {"c", "C", std::nullopt, "note", true}};
  }

  // A capture that counted `frame_times` frames 16.6667 ms apart.
  FrameCapture capture_of(int frame_times) {
    auto c = backend.start_frame_capture(kPid, true, true);
    EXPECT_TRUE(c.has_value());
    // The loop includes its upper bound because a frame time needs two presents: 601 presents give
    // 600 frame times.
    for (int i = 0; i <= frame_times; ++i) backend.present(kPid, 1'000'000 + i * kFrameTicks);
    return std::move(*c);
  }
};

// 599 frames are one short of the minimum. Even then the capture must be stopped, and no file may
// be created. A null capture is allowed and records nothing.
TEST_F(HistoryTest, TooFewFramesRecordNothing) {
  FrameCapture short_one = capture_of(599);
  EXPECT_EQ(record_history(dir.path(), session, &short_one, clock), std::nullopt);
  EXPECT_FALSE(fs::exists(dir / "history.json"));
  EXPECT_FALSE(short_one.running());
  EXPECT_EQ(record_history(dir.path(), session, nullptr, clock), std::nullopt);
}

TEST_F(HistoryTest, EnoughFramesMakeARecord) {
  FrameCapture capture = capture_of(600);
  auto made = record_history(dir.path(), session, &capture, clock);
  ASSERT_TRUE(made.has_value());
  const Record& r = made->record;
  EXPECT_EQ(r.exe, "thegame.exe");
  EXPECT_EQ(r.name, "The Game");
  EXPECT_EQ(r.started, 1'700'000'000u);
  EXPECT_EQ(r.frames, 600u);
  // The frame times are summed one by one, so the last digits may differ.
  EXPECT_NEAR(r.avg_fps, 59.99988000024, 1e-9);
  // The minutes are the sum of the frame times, about 0.1667 here, and not the 30 minutes since
  // the session started.
  EXPECT_NEAR(r.minutes, 600 * 16.6667 / 60000.0, 1e-12);
  // The lows are based on 16.65 ms instead of the exact 16.6667 ms. That gives about 60.06 fps, so
  // a low can come out slightly above the average.
  EXPECT_DOUBLE_EQ(r.low1_fps, 1000.0 / 16.65);
  EXPECT_DOUBLE_EQ(r.low01_fps, 1000.0 / 16.65);
  EXPECT_EQ(r.optimizations, 2u);
  EXPECT_EQ(made->summary, std::nullopt);  // the game's first session
  EXPECT_EQ(load_history(dir.path()), (std::vector<Record>{r}));
}

TEST_F(HistoryTest, StartedNeverGoesBelowZero) {
  // Sixty years are far more than the 100 seconds on the clock, so the subtraction would go
  // negative and the unsigned start time is held at 0.
  session.started = clock.now - std::chrono::hours(24 * 365 * 60);
  clock.unix_seconds = 100;
  FrameCapture capture = capture_of(600);
  EXPECT_EQ(record_history(dir.path(), session, &capture, clock)->record.started, 0u);
  session.started = clock.now + seconds(5);  // elapsed unknown: the current seconds
  FrameCapture again = capture_of(600);
  EXPECT_EQ(record_history(dir.path(), session, &again, clock)->record.started, 100u);
}

TEST_F(HistoryTest, TheNewest500AreKept) {
  std::vector<Record> old;
  for (int i = 0; i < 700; ++i) old.push_back(record("other.exe", 5, 100, 50, static_cast<std::uint64_t>(i)));
  ASSERT_TRUE(save_store_file(dir.path(), "history.json", history_json(old)).has_value());
  FrameCapture capture = capture_of(600);
  auto made = record_history(dir.path(), session, &capture, clock);
  ASSERT_TRUE(made.has_value());
  auto kept = load_history(dir.path());
  ASSERT_TRUE(kept.has_value());
  ASSERT_EQ(kept->size(), 500u);
  // 700 old records and the new one make 701, so the first 201 (0 to 200) are dropped. Index 498
  // is then the last old record and the new one follows it.
  EXPECT_EQ(kept->front().started, 201u);
  EXPECT_EQ(kept->at(498).started, 699u);
  EXPECT_EQ(kept->back(), made->record);
}

TEST_F(HistoryTest, TheSummaryComesFromEarlierLongSessionsOfTheSameGame) {
  std::vector<Record> earlier{record("thegame.exe", 1.0, 100, 40), record("thegame.exe", 0.99, 10, 10),
                              record("TheGame.exe", 30, 10, 10), record("other.exe", 30, 10, 10),
                              record("thegame.exe", 45, 50, 20)};
  // Only the first and last records count: 0.99 minutes is too short, and "TheGame.exe" differs
  // because the name is compared with case. The averages ignore session length: (100 + 50) / 2 =
  // 75 and (40 + 20) / 2 = 30 over 2 sessions.
  EXPECT_EQ(history_summary(earlier, "thegame.exe"), (HistorySummary{75, 30, 2}));
  EXPECT_EQ(history_summary(earlier, "nothing.exe"), std::nullopt);
  EXPECT_EQ(history_summary(std::vector<Record>{record("thegame.exe", 0.5, 1, 1)}, "thegame.exe"), std::nullopt);

  ASSERT_TRUE(save_store_file(dir.path(), "history.json", history_json(earlier)).has_value());
  FrameCapture capture = capture_of(600);
  auto made = record_history(dir.path(), session, &capture, clock);
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->summary, (HistorySummary{75, 30, 2}));
}

TEST_F(HistoryTest, FileShapeAndReadingRules) {
  const std::vector<Record> one{{"game.exe", "G\u00e9", 1700000000, 10, 36000, 60, 59.99988000024, 0.1, 3}};
  const std::string text = history_json(one);
  // Whole floating-point values keep a ".0" while integer fields have none, and the accented
  // letter is written as its UTF-8 bytes. The literal is split around that letter because a raw
  // string doesn't interpret \x escapes.
  EXPECT_EQ(text, R"([
  {
    "exe": "game.exe",
    "name": "G)" "\xC3\xA9" R"(",
    "started": 1700000000,
    "minutes": 10.0,
    "frames": 36000,
    "avg_fps": 60.0,
    "low1_fps": 59.99988000024,
    "low01_fps": 0.1,
    "optimizations": 3
  }
])");
  EXPECT_EQ(history_json({}), "[]");

  // Reading is looser than writing: floating-point fields take integers and exponents (-4e1 is
  // -40), negative rates pass, and the unknown key "comment" is skipped.
  testing::put_file(dir / "history.json",
                    R"([{"exe": "a", "name": "b", "started": 1, "minutes": 2, "frames": 3, "avg_fps": -4e1,
                         "low1_fps": 5.5, "low01_fps": 6, "optimizations": 7, "comment": [1]}])");
  EXPECT_EQ(load_history(dir.path()), (std::vector<Record>{{"a", "b", 1, 2, 3, -40, 5.5, 6, 7}}));

  // In order: low01_fps is missing, started is negative, frames is written as 3.0 though it must
  // be an integer, a key appears twice, the top level is an object, and the file is empty.
  const char* corrupt[] = {
      R"([{"exe": "a", "name": "b", "started": 1, "minutes": 2, "frames": 3, "avg_fps": 4, "low1_fps": 5,
          "optimizations": 7}])",
      R"([{"exe": "a", "name": "b", "started": -1, "minutes": 2, "frames": 3, "avg_fps": 4, "low1_fps": 5,
          "low01_fps": 6, "optimizations": 7}])",
      R"([{"exe": "a", "name": "b", "started": 1, "minutes": 2, "frames": 3.0, "avg_fps": 4, "low1_fps": 5,
          "low01_fps": 6, "optimizations": 7}])",
      R"([{"exe": "a", "exe": "a", "name": "b", "started": 1, "minutes": 2, "frames": 3, "avg_fps": 4,
          "low1_fps": 5, "low01_fps": 6, "optimizations": 7}])",
      R"({"records": []})",
      "",
  };
  for (const char* c : corrupt) {
    SCOPED_TRACE(c);
    // The file has to be written anew in each round, since loading corrupt content moves it away
    // under a "history.json.corrupt-" name.
    testing::put_file(dir / "history.json", c);
    EXPECT_EQ(load_history(dir.path()), std::nullopt);
    EXPECT_FALSE(fs::exists(dir / "history.json"));
  }
  EXPECT_GE(testing::count_prefixed(dir.path(), "history.json.corrupt-"), 1);
  // A missing file gives the same nullopt as a corrupt one, so the result alone doesn't tell them
  // apart.
  EXPECT_EQ(load_history(dir.path()), std::nullopt);  // missing
}

}  // namespace
}  // namespace vorflux

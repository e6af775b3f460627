#pragma once
// Play history, history.json: one Record per measured play session, oldest
// first, at most 500, over the store mechanism of storage/store.hpp.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/read.hpp"
#include "frames/frame_capture.hpp"
#include "frames/frame_stats.hpp"
#include "pergame/session.hpp"
#include "util/json.hpp"

namespace vorflux {

inline constexpr const char* kHistoryFile = "history.json";
inline constexpr std::size_t kHistoryKept = 500;
inline constexpr std::uint64_t kHistoryMinFrames = 600;  // fewer: the session is not recorded
inline constexpr double kHistoryMinMinutes = 1.0;        // shorter: not in comparisons

// One played session; also the order of the keys in the file.
struct Record {
  std::string exe;   // executable key of the game's path
  std::string name;  // display name from its detection
  std::uint64_t started = 0;  // Unix seconds
  double minutes = 0;         // counted frame time in minutes
  std::uint64_t frames = 0;
  double avg_fps = 0;
  double low1_fps = 0;
  double low01_fps = 0;
  std::uint64_t optimizations = 0;  // session tweaks applied without a failure
  bool operator==(const Record&) const = default;
};

// The comparison basis of one game.
struct HistorySummary {
  double avg_fps = 0;
  double low1_fps = 0;
  std::uint64_t sessions = 0;
  bool operator==(const HistorySummary&) const = default;
};

// What record_history made: the new record and the summary of the same
// game's earlier sessions.
struct RecordedSession {
  Record record;
  std::optional<HistorySummary> summary;
};

std::string history_json(const std::vector<Record>& records);
[[nodiscard]] read::Read<Record> read_record_json(const json::Value& v);
[[nodiscard]] read::Read<std::vector<Record>> read_history_json(const json::Value& v);

// Nothing when history.json is missing, unreadable or set aside as corrupt.
std::optional<std::vector<Record>> load_history(const std::filesystem::path& dir);

// The mean figures of the records of `exe` (exact match) that lasted at
// least a minute; nothing when there is none.
std::optional<HistorySummary> history_summary(std::span<const Record> records, std::string_view exe);

// The clocks record_history reads: now in Unix seconds, and now on the
// monotonic clock of GameSession::started.
struct HistoryClock {
  std::uint64_t unix_seconds = 0;
  std::chrono::steady_clock::time_point now;
};
HistoryClock history_clock_now();

// Builds the record of a finished capture's totals (nothing below 600 frame
// times).
std::optional<Record> make_record(const GameSession& session, const FrameTotals& totals,
                                  const HistoryClock& clock);

// Finishes the capture and, with at least 600 frame times, appends its
// record to history.json (newest 500 kept; a failed save is dropped) and
// returns it with the summary of the game's earlier sessions. Nothing when
// there is no capture or too few frames.
std::optional<RecordedSession> record_history(const std::filesystem::path& dir,
                                              const GameSession& session, FrameCapture* capture);
std::optional<RecordedSession> record_history(const std::filesystem::path& dir,
                                              const GameSession& session, FrameCapture* capture,
                                              const HistoryClock& clock);

}  // namespace vorflux

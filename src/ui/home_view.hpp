#pragma once
// What the home page shows, decided apart from drawing: every text
// formatted, every block chosen. Built each frame from the page body's
// copies; no locks, no toolkit.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/records.hpp"
#include "pergame/session.hpp"
#include "games/game_db.hpp"
#include "watcher/history.hpp"
#include "watcher/runtime_state.hpp"

namespace vorflux {

struct StatTile {
  std::string value;  // already formatted
  std::string caption;
};
using StatTiles = std::array<StatTile, 3>;

struct ChangeBadge {
  std::string text;  // "{}% {}"
  bool drop = false;  // below 0: warn colours, else ok colours
};

struct ComparisonView {
  ChangeBadge average;
  ChangeBadge low1;
  std::string sessions_line;
};

// Frames a live capture must have counted before it is compared with
// earlier sessions (more than this, not equal).
inline constexpr std::uint64_t kCompareAfterFrames = 3000;

ComparisonView comparison_view(double avg_fps, double low1_fps, const HistorySummary& earlier);

struct LastGameView {
  std::string name;
  StatTiles tiles;
  std::optional<ComparisonView> comparison;
};

struct WaitingView {
  std::optional<LastGameView> last_game;
  std::optional<std::string> found_line;  // "Found {} installed games."
};

// The optimization headline and the two lists under it.
struct OptimizationsView {
  std::uint64_t active = 0;
  std::optional<std::string> genre_part;  // "{} for {}"
  std::vector<Optimization> game_specific;
  std::vector<Optimization> general;
  std::string general_header;  // "{} general optimizations"
};

OptimizationsView optimizations_view(const std::vector<Optimization>& items, std::optional<Genre> genre);

struct RunningView {
  bool pick_type_hint = false;  // no genre: "Pick its type for extra optimizations"
  std::optional<StatTiles> tiles;
  std::optional<ComparisonView> comparison;
  OptimizationsView optimizations;
  std::optional<std::string> purge_line;  // "Standby memory freed {} time{}"
  std::optional<std::string> tip;
};

WaitingView waiting_view(const std::optional<RecordedSession>& last, std::size_t installed_count);
RunningView running_view(const RunningGame& game, const KnownGamesFile& known_games);

// The first tip of the first genre entry of `genre`; later entries of the
// same genre are not looked at.
std::optional<std::string> genre_tip(const KnownGamesFile& known_games, Genre genre);

}  // namespace vorflux

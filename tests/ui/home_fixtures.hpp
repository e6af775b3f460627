#pragma once
// Fixture states of the home page for the page gallery: a running game with
// an icon, live figures and a comparison that dropped; one without a genre;
// the last game with its comparison; the card just after a switch.
#include <chrono>
#include <cstdint>
#include <vector>

#include "games/game_db.hpp"
#include "state/app_state.hpp"

namespace vorflux::testing {

// A 64-pixel icon: an orange disc on a violet square, straight alpha, with
// transparent corners.
inline IconImage fixture_icon() {
  IconImage icon{std::vector<std::uint8_t>(64 * 64 * 4), 64};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      std::uint8_t* px = &icon.rgba[static_cast<std::size_t>(y * 64 + x) * 4];
      const int dx = x - 32, dy = y - 32;
      const bool corner = (x < 6 || x > 57) && (y < 6 || y > 57);
      const bool disc = dx * dx + dy * dy < 16 * 16;
      px[0] = disc ? 250 : 110;
      px[1] = disc ? 150 : 60;
      px[2] = disc ? 40 : 200;
      px[3] = corner ? 0 : 255;
    }
  return icon;
}

inline std::vector<Optimization> fixture_optimizations() {
  return {
      {"cpu_sets", "Game on the fastest cores", std::nullopt, "Only for this game", true},
      {"mouse_raw", "Raw mouse input", std::string("Needs a newer Windows version"), std::nullopt, true},
      {"keep_awake", "Keep PC and screen awake", std::nullopt, std::nullopt, false},
      {"game_priority_high", "Game first: above-normal priority", std::nullopt, std::nullopt, false},
      {"power_throttling_off", "No power throttling for the game", std::string("Desktop PCs only"),
       std::nullopt, false},
      {"background_low", "Quiet background apps", std::nullopt, std::string("3 apps lowered"), false},
  };
}

inline RunningGame fixture_game(AppClock::time_point now) {
  RunningGame g;
  g.name = "Stellar Drift";
  g.exe_path = R"(D:\Games\Stellar\Drift.exe)";
  g.genre = Genre::shooter;
  g.icon = fixture_icon();
  g.fps = FpsSnapshot{143.6, 138.2, 96.4, 5000};
  g.comparison = HistorySummary{150, 110, 3};  // both figures dropped: warn badges
  g.optimizations = fixture_optimizations();
  g.started = now - std::chrono::minutes(37);
  g.standby_purges = 2;
  return g;
}

inline void with_known_games(AppState& app) {
  if (auto db = load_known_games()) app.known_games = std::move(*db);
}

// A running game with an icon, over 3,000 frames and a comparison.
inline void running_game(AppState& app) {
  with_known_games(app);
  app.runtime_state->lock()->current_game = fixture_game(AppClock::now());
}

// A running game without a genre, icon or figures yet.
inline void running_without_genre(AppState& app) {
  with_known_games(app);
  RunningGame g = fixture_game(AppClock::now());
  g.name = "Skyrace";
  g.exe_path = R"(C:\Games\skyrace.exe)";
  g.genre.reset();
  g.icon.reset();
  g.fps.reset();
  g.comparison.reset();
  g.standby_purges = 0;
  for (Optimization& o : g.optimizations) o.game_specific = false;
  app.runtime_state->lock()->current_game = std::move(g);
}

// No game running; the last one with a comparison and installed games found.
inline void last_game(AppState& app) {
  auto state = app.runtime_state->lock();
  RecordedSession last;
  last.record.exe = "drift.exe";
  last.record.name = "Stellar Drift";
  last.record.minutes = 52.4;
  last.record.frames = 421000;
  last.record.avg_fps = 141.5;
  last.record.low1_fps = 104.2;
  last.summary = HistorySummary{128, 99, 1};
  state->last_session = std::move(last);
  state->installed_games.resize(14);
}

// The Game optimization card `seconds` after the switch was clicked; the
// clock stands still there, so the animation is caught mid-way.
inline void switched_moments_ago(AppState& app, double seconds) {
  const AppClock::time_point clicked = AppClock::now();
  app.optimization_toggled_at = clicked;
  const auto at = clicked + std::chrono::duration_cast<AppClock::duration>(std::chrono::duration<double>(seconds));
  app.seams.now = [at] { return at; };
}

}  // namespace vorflux::testing

/*
 * Builds the waiting and the running view from plain data, filling only the optionals that apply
 * so that drawing merely tests what is set. Both views get their change badges from
 * comparison_view. The running view also splits the optimizations into two lists and looks up a
 * tip for the genre.
 */
#include "ui/home_view.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "ui/tweak_section.hpp"
#include "ui/number_format.hpp"

namespace vorflux {

namespace {

ChangeBadge change_badge(double current, double earlier, const char* word) {
  double change = percent_change(current, earlier);
  // The drop flag uses the unrounded change: 60 against 50 gives "+20%", while a change of -0.4
  // reads "-0%" and still counts as a drop.
  return {fmt::format("{}% {}", signed_whole_number(change), word), change < 0};
}

}  // namespace

ComparisonView comparison_view(double avg_fps, double low1_fps, const HistorySummary& earlier) {
  return {change_badge(avg_fps, earlier.avg_fps, "average"), change_badge(low1_fps, earlier.low1_fps, "1% low"),
          fmt::format("vs your last {} session{} of this game", earlier.sessions, plural_s(earlier.sessions))};
}

OptimizationsView optimizations_view(const std::vector<Optimization>& items, std::optional<Genre> genre) {
  OptimizationsView v;
  std::uint64_t specific_active = 0;
  for (const Optimization& o : items) {
    // Skipped items are left out of the counts but still go into their list, so the headline can
    // be lower than the number of rows.
    if (!o.skipped) ++v.active;
    if (o.game_specific) {
      if (!o.skipped) ++specific_active;
      v.game_specific.push_back(o);
    } else {
      v.general.push_back(o);
    }
  }
  // Needs a genre to name and at least one specific item; if all of those are skipped it reads "0
  // for" the genre.
  if (genre && !v.game_specific.empty()) v.genre_part = fmt::format("{} for {}", specific_active, genre_label(*genre));
  // This counts the whole general list, skipped items included, unlike the active count.
  v.general_header = fmt::format("{} general optimizations", v.general.size());
  return v;
}

WaitingView waiting_view(const std::optional<RecordedSession>& last, std::size_t installed_count) {
  WaitingView v;
  if (last) {
    const Record& r = last->record;
    LastGameView g{r.name,
                   {{{whole_number(r.avg_fps), "FPS average"},
                     {whole_number(r.low1_fps), "FPS 1% low"},
                     {whole_number(r.minutes), "Minutes"}}},
                   std::nullopt};
    if (last->summary) g.comparison = comparison_view(r.avg_fps, r.low1_fps, *last->summary);
    v.last_game = std::move(g);
  }
  if (installed_count > 0) v.found_line = fmt::format("Found {} installed games.", installed_count);
  return v;
}

std::optional<std::string> genre_tip(const KnownGamesFile& known_games, Genre genre) {
  auto it = std::find_if(known_games.genre.begin(), known_games.genre.end(),
                         [&](const GenreInfo& g) { return g.id == genre; });
  // The end test must come first, as there is no entry to look into when none matched.
  if (it == known_games.genre.end() || it->tips.empty()) return std::nullopt;
  return it->tips.front();
}

RunningView running_view(const RunningGame& game, const KnownGamesFile& known_games) {
  RunningView v;
  v.pick_type_hint = !game.genre.has_value();
  // A snapshot without frames has nothing measured yet, so it gives no tiles and no comparison.
  if (game.fps && game.fps->frames != 0) {
    const FpsSnapshot& f = *game.fps;
    v.tiles = StatTiles{{{whole_number(f.fps_now), "FPS now"},
                         {whole_number(f.avg_fps), "Average"},
                         {whole_number(f.low1_fps), "1% low"}}};
    // At exactly 3000 frames there is still no comparison; it appears from 3001 on.
    if (game.comparison && f.frames > kCompareAfterFrames)
      v.comparison = comparison_view(f.avg_fps, f.low1_fps, *game.comparison);
  }
  v.optimizations = optimizations_view(game.optimizations, game.genre);
  if (game.standby_purges > 0)
    v.purge_line = fmt::format("Standby memory freed {} time{}", game.standby_purges, plural_s(game.standby_purges));
  if (game.genre) v.tip = genre_tip(known_games, *game.genre);
  return v;
}

}  // namespace vorflux

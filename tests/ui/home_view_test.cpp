// The home page's texts and choices, decided before anything is drawn.
#include "ui/home_view.hpp"

#include <gtest/gtest.h>

#include "ui/game_type_view.hpp"
#include "ui/number_format.hpp"
#include "ui/optimization_row_view.hpp"

namespace vorflux {
namespace {

using namespace std::chrono_literals;

// Halves go to the even neighbour: 59.5 and 60.5 both give 60, and 61.5 gives 62. The sign comes
// from the value before rounding, so -0.4 keeps its minus as -0 while 0.4 becomes +0.
TEST(NumberFormat, WholeAndSignedForms) {
  struct Case {
    double value;
    const char* whole;
    const char* sign;
  };
  const Case cases[] = {
      {59.5, "60", "+60"}, {60.5, "60", "+60"}, {61.5, "62", "+62"}, {0.4, "0", "+0"},
      {-0.4, "-0", "-0"},  {0, "0", "+0"},      {12.4, "12", "+12"}, {-3.2, "-3", "-3"},
      {-2.5, "-2", "-2"},  {143.7, "144", "+144"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(whole_number(c.value), c.whole) << c.value;
    EXPECT_EQ(signed_whole_number(c.value), c.sign) << c.value;
  }
}

TEST(NumberFormat, ChangeMinutesAndPlural) {
  // The current figure comes first and the earlier one second. An earlier figure of zero or less
  // gives 0, which avoids a division by zero and a change with a meaningless sign.
  EXPECT_NEAR(percent_change(110, 100), 10.0, 1e-9);
  EXPECT_NEAR(percent_change(90, 100), -10.0, 1e-9);
  EXPECT_EQ(percent_change(140, 0), 0);  // nothing earlier to compare with
  EXPECT_EQ(percent_change(140, -5), 0);

  auto t0 = std::chrono::steady_clock::time_point{} + 1000s;
  // A negative span gives 0 and not a negative or wrapped number. Started minutes are cut off, not
  // rounded: 179 seconds are still 2 minutes.
  EXPECT_EQ(whole_minutes_since(t0, t0 - 5s), 0u);  // a clock earlier than the start
  EXPECT_EQ(whole_minutes_since(t0, t0 + 59s), 0u);
  EXPECT_EQ(whole_minutes_since(t0, t0 + 60s), 1u);
  EXPECT_EQ(whole_minutes_since(t0, t0 + 179s), 2u);
  EXPECT_EQ(minutes_played_label(t0, t0 + 125s), "2 min");
  EXPECT_EQ(minutes_played_label(t0, t0 - 1h), "0 min");

  EXPECT_STREQ(plural_s(1), "");
  EXPECT_STREQ(plural_s(0), "s");
  EXPECT_STREQ(plural_s(2), "s");
}

// The drop flag follows the exact change and not the printed text: 99.6 against 100 is -0.4%,
// which prints as -0% and still counts as a drop. With no earlier figures, as in the last case,
// the change is +0% and never a drop, however low the current figure is.
TEST(HomeView, ComparisonBadgesAndTheirColours) {
  struct Case {
    double now_avg, now_low, avg, low;
    std::uint64_t sessions;
    const char* avg_text;
    bool avg_drop;
    const char* low_text;
    bool low_drop;
    const char* sessions_line;
  };
  const Case cases[] = {
      {110, 45, 100, 50, 3, "+10% average", false, "-10% 1% low", true, "vs your last 3 sessions of this game"},
      {99.6, 50, 100, 50, 1, "-0% average", true, "+0% 1% low", false, "vs your last 1 session of this game"},
      {140, 30, 0, 0, 2, "+0% average", false, "+0% 1% low", false, "vs your last 2 sessions of this game"},
  };
  for (const Case& c : cases) {
    ComparisonView v = comparison_view(c.now_avg, c.now_low, {c.avg, c.low, c.sessions});
    EXPECT_EQ(v.average.text, c.avg_text);
    EXPECT_EQ(v.average.drop, c.avg_drop) << c.avg_text;
    EXPECT_EQ(v.low1.text, c.low_text);
    EXPECT_EQ(v.low1.drop, c.low_drop) << c.low_text;
    EXPECT_EQ(v.sessions_line, c.sessions_line);
  }
}

// Zero frames with a comparison still gives a snapshot, one that holds no frames yet. Zero frames
// without a comparison gives no snapshot at all.
RunningGame game_with(std::uint64_t frames, bool comparison) {
  RunningGame g;
  g.name = "Stand-in";
  if (frames > 0 || comparison) g.fps = FpsSnapshot{59.5, 60.5, 41.2, frames};
  if (comparison) g.comparison = HistorySummary{70, 40, 2};
  return g;
}

// Tiles need a snapshot with at least one frame. The comparison also needs earlier sessions and
// more than 3000 frames, so 3000 shows none and 3001 does.
TEST(HomeView, LiveTilesAndTheComparisonThreshold) {
  KnownGamesFile none;
  RunningView no_snapshot = running_view(RunningGame{}, none);
  EXPECT_FALSE(no_snapshot.tiles);
  EXPECT_FALSE(no_snapshot.comparison);

  RunningView zero = running_view(game_with(0, true), none);
  EXPECT_FALSE(zero.tiles);
  EXPECT_FALSE(zero.comparison);

  RunningView at = running_view(game_with(3000, true), none);
  ASSERT_TRUE(at.tiles);
  EXPECT_FALSE(at.comparison);
  // The live 59.5 and the average 60.5 both print as 60, since halves go to the even number.
  EXPECT_EQ((*at.tiles)[0].value, "60");
  EXPECT_EQ((*at.tiles)[0].caption, "FPS now");
  EXPECT_EQ((*at.tiles)[1].value, "60");
  EXPECT_EQ((*at.tiles)[1].caption, "Average");
  EXPECT_EQ((*at.tiles)[2].value, "41");
  EXPECT_EQ((*at.tiles)[2].caption, "1% low");

  RunningView over = running_view(game_with(3001, true), none);
  ASSERT_TRUE(over.comparison);
  // The average of 60.5 against 70 is -13.6%, and the 1% low of 41.2 against 40 is +3%. The live
  // figure of 59.5 takes no part.
  EXPECT_EQ(over.comparison->average.text, "-14% average");
  EXPECT_TRUE(over.comparison->average.drop);
  EXPECT_EQ(over.comparison->low1.text, "+3% 1% low");

  RunningView no_history = running_view(game_with(5000, false), none);
  EXPECT_TRUE(no_history.tiles);
  EXPECT_FALSE(no_history.comparison);
}

TEST(HomeView, GenreHintTipAndPurgeLine) {
  KnownGamesFile db;
  // Shooter and racing are each listed twice, so the test can tell the first entry of a genre from
  // any later one. Only the first tip of that first entry is ever shown.
  db.genre = {{Genre::racing, {}}, {Genre::shooter, {"Cap the frame rate.", "Second tip."}},
              {Genre::shooter, {"Never shown."}}, {Genre::racing, {"Also never shown."}}};
  RunningGame g;
  RunningView no_genre = running_view(g, db);
  EXPECT_TRUE(no_genre.pick_type_hint);
  EXPECT_FALSE(no_genre.tip);

  g.genre = Genre::shooter;
  RunningView shooter = running_view(g, db);
  EXPECT_FALSE(shooter.pick_type_hint);
  EXPECT_EQ(shooter.tip, "Cap the frame rate.");

  g.genre = Genre::racing;  // its first entry has no tips: none, later ones are not looked at
  EXPECT_FALSE(running_view(g, db).tip);
  // This genre has no entry in the table at all, which must give no tip, just like an entry
  // without tips.
  g.genre = Genre::mmo;
  EXPECT_FALSE(running_view(g, db).tip);

  const std::pair<std::uint32_t, const char*> purges[] = {
      {1, "Standby memory freed 1 time"}, {2, "Standby memory freed 2 times"}};
  for (auto [n, text] : purges) {
    g.standby_purges = n;
    EXPECT_EQ(running_view(g, db).purge_line, text);
  }
  g.standby_purges = 0;
  EXPECT_FALSE(running_view(g, db).purge_line);
}

// A value in skipped is what marks an item as not active. The note is only extra text and does not
// affect the counts.
Optimization item(const char* id, bool specific, std::optional<std::string> skipped = {},
                  std::optional<std::string> note = {}) {
  return {id, std::string("Title ") + id, std::move(skipped), std::move(note), specific};
}

TEST(HomeView, OptimizationCountsAndGenrePart) {
  std::vector<Optimization> items = {item("a", false), item("b", true, "Desktop PCs only"), item("c", true),
                                     item("d", false, "refused")};
  OptimizationsView v = optimizations_view(items, Genre::shooter);
  // Items b and d carry a skip reason, which leaves a and c.
  EXPECT_EQ(v.active, 2u);
  // Of the two game-specific items only c is active, so the genre part says 1 although the list
  // below holds both.
  EXPECT_EQ(v.genre_part, "1 for Competitive shooter");
  // Skipped items stay in their lists, in the order they came in, so the user can still see why
  // they were left out.
  ASSERT_EQ(v.game_specific.size(), 2u);
  EXPECT_EQ(v.game_specific[0].id, "b");
  ASSERT_EQ(v.general.size(), 2u);
  EXPECT_EQ(v.general[1].id, "d");
  // The header counts every general item, including the skipped d, unlike the active count above.
  EXPECT_EQ(v.general_header, "2 general optimizations");

  EXPECT_FALSE(optimizations_view(items, std::nullopt).genre_part);  // no genre: never shown

  // Game-specific items that are all skipped still produce a genre part, with a count of 0. Only a
  // list without any such item, as in the last check of this test, leaves it out.
  std::vector<Optimization> all_skipped = {item("b", true, "x"), item("c", true, "y")};
  OptimizationsView skipped = optimizations_view(all_skipped, Genre::moba);
  EXPECT_EQ(skipped.active, 0u);
  EXPECT_EQ(skipped.genre_part, "0 for MOBA");
  EXPECT_TRUE(skipped.general.empty());

  EXPECT_FALSE(optimizations_view({item("a", false)}, Genre::moba).genre_part);
}

TEST(HomeView, OptimizationRowHoverAndNote) {
  struct Case {
    Optimization item;
    bool skipped;
    std::optional<std::string> hover, note;
  };
  // The hover text prefers the skip reason, with its prefix, and falls back to the note. The note
  // itself is passed on unchanged either way, so the third item shows both texts in different
  // places.
  const Case cases[] = {
      {item("a", false), false, std::nullopt, std::nullopt},
      {item("b", false, {}, "Only this game"), false, "Only this game", "Only this game"},
      {item("c", true, "Desktop PCs only", "Kept after exit"), true, "Skipped: Desktop PCs only", "Kept after exit"},
      {item("d", true, "refused"), true, "Skipped: refused", std::nullopt},
  };
  for (const Case& c : cases) {
    OptimizationRowView v = optimization_row_view(c.item);
    EXPECT_EQ(v.title, c.item.title);
    EXPECT_EQ(v.skipped, c.skipped) << c.item.id;
    EXPECT_EQ(v.hover, c.hover) << c.item.id;
    EXPECT_EQ(v.note, c.note) << c.item.id;
  }
}

TEST(HomeView, WaitingStateWithLastGame) {
  // Without a recorded session there is no last-game block, and a count of zero hides the line
  // about installed games instead of printing a 0.
  EXPECT_FALSE(waiting_view(std::nullopt, 0).last_game);
  EXPECT_FALSE(waiting_view(std::nullopt, 0).found_line);
  EXPECT_EQ(waiting_view(std::nullopt, 1).found_line, "Found 1 installed games.");

  RecordedSession last;
  last.record.name = "Stand-in";
  last.record.avg_fps = 59.5;
  last.record.low1_fps = 40.5;
  last.record.minutes = 12.5;
  last.record.frames = 10;  // a summary is compared whatever the frame count
  WaitingView plain = waiting_view(last, 0);
  ASSERT_TRUE(plain.last_game);
  EXPECT_EQ(plain.last_game->name, "Stand-in");
  // All three figures are exact halves, so they show the rounding to even: 59.5 gives 60, 40.5
  // gives 40 and 12.5 gives 12.
  EXPECT_EQ(plain.last_game->tiles[0].value, "60");
  EXPECT_EQ(plain.last_game->tiles[0].caption, "FPS average");
  EXPECT_EQ(plain.last_game->tiles[1].value, "40");
  EXPECT_EQ(plain.last_game->tiles[1].caption, "FPS 1% low");
  EXPECT_EQ(plain.last_game->tiles[2].value, "12");
  EXPECT_EQ(plain.last_game->tiles[2].caption, "Minutes");
  // The session has no summary yet, so there is nothing to compare it with, although its own
  // figures are shown.
  EXPECT_FALSE(plain.last_game->comparison);

  last.summary = HistorySummary{50, 45, 4};
  WaitingView compared = waiting_view(last, 7);
  ASSERT_TRUE(compared.last_game->comparison);
  // 59.5 against 50 is +19%, and 40.5 against 45 is -10%. The changes are worked out from the
  // recorded values, not from the rounded tiles.
  EXPECT_EQ(compared.last_game->comparison->average.text, "+19% average");
  EXPECT_EQ(compared.last_game->comparison->low1.text, "-10% 1% low");
  EXPECT_EQ(compared.found_line, "Found 7 installed games.");
}

TEST(GameTypeView, PillLabels) {
  EXPECT_EQ(game_type_pill_label(std::nullopt), "Pick a game type");
  // The labels are spelled out here as literals, so a changed wording for any of these genres
  // fails the test.
  const std::pair<Genre, const char*> labels[] = {
      {Genre::shooter, "Competitive shooter"}, {Genre::moba, "MOBA"},
      {Genre::strategy, "Strategy"},           {Genre::open_world, "Open world & RPG"},
      {Genre::racing, "Racing & sports"},      {Genre::sandbox, "Sandbox & survival"},
      {Genre::mmo, "Online RPG"},              {Genre::casual, "Casual & indie"}};
  for (auto [g, text] : labels) EXPECT_EQ(game_type_pill_label(g), text);
}

}  // namespace
}  // namespace vorflux

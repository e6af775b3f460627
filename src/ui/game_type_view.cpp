/*
 * Turns the optional genre and two clock readings into the picker's texts.
 */
#include "ui/game_type_view.hpp"

#include <fmt/format.h>

#include "ui/tweak_section.hpp"
#include "ui/number_format.hpp"

namespace vorflux {

std::string_view game_type_pill_label(std::optional<Genre> genre) {
  return genre ? genre_label(*genre) : std::string_view("Pick a game type");
}

std::string minutes_played_label(std::chrono::steady_clock::time_point started,
                                 std::chrono::steady_clock::time_point now) {
  // Part minutes are dropped: 90 seconds reads "1 min", 59 seconds "0 min".
  return fmt::format("{} min", whole_minutes_since(started, now));
}

}  // namespace vorflux

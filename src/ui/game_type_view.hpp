#pragma once
// What the game type picker shows: the pill's label, the menu's entries
// and the minutes played.
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/records.hpp"

namespace vorflux {

inline constexpr std::array<Genre, 8> kGenreOrder = {Genre::shooter, Genre::moba,    Genre::strategy,
                                                     Genre::open_world, Genre::racing, Genre::sandbox,
                                                     Genre::mmo,     Genre::casual};

// The genre's label, or "Pick a game type" without one.
std::string_view game_type_pill_label(std::optional<Genre> genre);

// "{} min": whole minutes since the game was found.
std::string minutes_played_label(std::chrono::steady_clock::time_point started,
                                 std::chrono::steady_clock::time_point now);

}  // namespace vorflux

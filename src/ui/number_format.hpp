#pragma once
// How figures read on the page: whole numbers round to the nearest, ties
// to the even neighbour, and a negative value that rounds to zero keeps its
// minus sign (-0.4 reads "-0"); the signed form always shows its sign.
#include <chrono>
#include <cstdint>
#include <string>

namespace vorflux {

std::string whole_number(double value);         // 59.5 -> "60", -0.4 -> "-0"
std::string signed_whole_number(double value);  // 12.4 -> "+12", 0 -> "+0", -0.4 -> "-0"

// The change from `earlier` to `current` in per cent; 0 when there is no
// earlier figure above 0 to compare with.
double percent_change(double current, double earlier);

// "s" after a noun counted `count` times, nothing for exactly one.
const char* plural_s(std::uint64_t count);

// Whole minutes from `started` to `now`, 0 when the clock reads earlier.
std::uint64_t whole_minutes_since(std::chrono::steady_clock::time_point started,
                                  std::chrono::steady_clock::time_point now);

}  // namespace vorflux

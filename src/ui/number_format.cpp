#include "ui/number_format.hpp"

#include <fmt/format.h>

#include <cmath>

namespace vorflux {

namespace {
// nearbyint rounds in the current mode, which is to nearest with ties to
// even, and keeps the sign of a value that rounds to zero.
double rounded(double value) { return std::nearbyint(value); }
}  // namespace

std::string whole_number(double value) { return fmt::format("{:.0f}", rounded(value)); }

std::string signed_whole_number(double value) { return fmt::format("{:+.0f}", rounded(value)); }

double percent_change(double current, double earlier) {
  if (!(earlier > 0)) return 0;
  return (current / earlier - 1) * 100;
}

const char* plural_s(std::uint64_t count) { return count == 1 ? "" : "s"; }

std::uint64_t whole_minutes_since(std::chrono::steady_clock::time_point started,
                                  std::chrono::steady_clock::time_point now) {
  if (now <= started) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::minutes>(now - started).count());
}

}  // namespace vorflux

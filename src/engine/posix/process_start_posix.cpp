// The host build changes no real process; see engine/win/process_start_win.cpp.
#include "engine/process_start.hpp"

namespace vorflux {

std::optional<std::chrono::system_clock::time_point> process_start_time(std::uint32_t) {
  return std::nullopt;
}

}  // namespace vorflux

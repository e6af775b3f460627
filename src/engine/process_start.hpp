#pragma once
// When a running process was started, from the system's process times.
#include <chrono>
#include <cstdint>
#include <optional>

namespace vorflux {

// Nothing when the process cannot be opened or its times read (and always on
// systems other than Windows, where the program changes no process).
std::optional<std::chrono::system_clock::time_point> process_start_time(std::uint32_t pid);

}  // namespace vorflux

/*
 * Reads a process's creation time through a handle with limited query rights, and returns nothing
 * when the process cannot be opened or its times cannot be read.
 */
#include <windows.h>

#include "engine/process_start.hpp"
#include "util/win/win_util.hpp"

namespace vorflux {

std::optional<std::chrono::system_clock::time_point> process_start_time(std::uint32_t pid) {
  auto process = win::open_process(pid, PROCESS_QUERY_LIMITED_INFORMATION);
  if (!process) return std::nullopt;
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process->get(), &created, &exited, &kernel, &user)) return std::nullopt;
  return win::system_time(created);
}

}  // namespace vorflux

#include <windows.h>

#include "engine/process_start.hpp"
#include "platform/win/win_util.hpp"

namespace vorflux {

std::optional<std::chrono::system_clock::time_point> process_start_time(std::uint32_t pid) {
  auto process = win::open_process(pid, PROCESS_QUERY_LIMITED_INFORMATION);
  if (!process) return std::nullopt;
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process->get(), &created, &exited, &kernel, &user)) return std::nullopt;
  const ULONGLONG ticks =
      (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  // 100 ns units since 1601-01-01.
  constexpr long long kUnixEpoch = 116444736000000000LL;
  using namespace std::chrono;
  const auto since_unix =
      duration<long long, std::ratio<1, 10000000>>(static_cast<long long>(ticks) - kUnixEpoch);
  return system_clock::time_point(duration_cast<system_clock::duration>(since_unix));
}

}  // namespace vorflux

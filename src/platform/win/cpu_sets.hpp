#pragma once
// CPU topology (computed once per process), process CPU sets, SystemInfo.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/system_ops.hpp"

namespace vorflux::win {

// The machine's CPU sets with their level-3 cache sizes; computed on the first
// call from any thread, copies afterwards.
std::vector<CpuSetInfo> detect_cpu_topology();
[[nodiscard]] Result<std::vector<std::uint32_t>> process_cpu_sets(std::uint32_t pid);
[[nodiscard]] Status set_process_cpu_sets(std::uint32_t pid, std::span<const std::uint32_t> ids);
SystemInfo system_info();

}  // namespace vorflux::win

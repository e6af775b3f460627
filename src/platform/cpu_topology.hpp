#pragma once
// CPU topology from the raw records Windows returns, the CPU-set choice and
// the machine facts of SystemInfo. Everything here is pure: the Windows code
// only fetches the buffers and registry values.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/records.hpp"
#include "platform/system_ops.hpp"

namespace vorflux {

// Level-3 cache size in KB by (processor group, logical processor number).
using L3CacheMap = std::map<std::pair<std::uint16_t, std::uint8_t>, std::uint32_t>;

// Walks SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX records (RelationCache):
// stops when fewer than 8 bytes remain or a record's size is 0. Every
// level-3 cache gives its size / 1024 to each processor of each of its group
// masks (a group count of 0 means one mask); a later record wins.
L3CacheMap parse_l3_cache_records(std::span<const std::uint8_t> buffer);

// Walks SYSTEM_CPU_SET_INFORMATION records with the same stop rule, in order.
std::vector<CpuSetInfo> parse_cpu_set_records(std::span<const std::uint8_t> buffer,
                                              const L3CacheMap& l3);

// The CPU sets a preference picks, or nothing when it makes no difference on
// this machine: largest_cache needs the largest L3 to be at least 1.5 times
// the smallest (and every set to have one); performance_cores needs more than
// one efficiency class. At least 4 and fewer than all sets must be picked.
std::optional<std::vector<std::uint32_t>> choose_cpu_sets(std::span<const CpuSetInfo> sets,
                                                          CpuSetPreference preference);

// An unsigned 32-bit decimal: an optional '+', then digits only.
std::optional<std::uint32_t> parse_build_number(std::string_view text);

// SystemInfo from what Windows reported: the battery flag of
// GetSystemPowerStatus (nothing when it failed), the registry reads of
// CurrentBuildNumber and ProcessorNameString, and the topology.
SystemInfo make_system_info(std::optional<std::uint8_t> battery_flag,
                            const Result<std::optional<RegData>>& build,
                            const Result<std::optional<RegData>>& cpu_name,
                            std::span<const CpuSetInfo> topology);

}  // namespace vorflux

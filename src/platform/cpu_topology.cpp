/*
 * Turns the byte buffers Windows returns about caches and CPU sets into typed values and picks a
 * subset of the CPU sets. The cache buffer has to be parsed first, because its map supplies the L3
 * size of the CPU sets parsed next; that list then feeds both the choice and the two topology
 * flags of SystemInfo. Records too short for their fixed fields are skipped without an error.
 */
#include "platform/cpu_topology.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "util/decimal.hpp"
#include "util/text.hpp"

namespace vorflux {
namespace {

// Uses memcpy because a field may sit at an address not aligned for T. Nothing is bounds-checked:
// the caller must know that at + sizeof(T) lies within buf.
template <class T>
T load(std::span<const std::uint8_t> buf, size_t at) {
  T v{};
  std::memcpy(&v, buf.data() + at, sizeof v);
  return v;
}

// Calls `each(record)` for every record of a size-prefixed list, the size
// being the DWORD at `size_at` within each record.
template <class F>
void walk_records(std::span<const std::uint8_t> buf, size_t size_at, F each) {
  size_t at = 0;
  // The subtraction cannot wrap, since `at` moves on only when the record ends before the buffer
  // does. Eight bytes suffice to read the size at either offset in use, 0 or 4.
  while (buf.size() - at >= 8) {
    auto size = load<std::uint32_t>(buf, at + size_at);
    if (size == 0) break;
    // A record that claims more than is left is passed on cut short, so the callbacks check its
    // length before reading fields.
    size_t len = std::min<size_t>(size, buf.size() - at);
    each(buf.subspan(at, len));
    if (size >= buf.size() - at) break;
    at += size;
  }
}

constexpr std::uint32_t kRelationCache = 2;
// Offsets in a SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX cache record.
constexpr size_t kCacheLevel = 8, kCacheSize = 12, kGroupCount = 8 + 30, kGroupMasks = 8 + 32;
constexpr size_t kGroupAffinitySize = 16;  // KAFFINITY mask, WORD group, 3 reserved WORDs
// Offsets in a SYSTEM_CPU_SET_INFORMATION record.
constexpr size_t kSetId = 8, kSetGroup = 12, kSetLogical = 14, kSetLlc = 16, kSetEfficiency = 18;

}  // namespace

L3CacheMap parse_l3_cache_records(std::span<const std::uint8_t> buffer) {
  L3CacheMap map;
  walk_records(buffer, 4, [&](std::span<const std::uint8_t> rec) {
    if (rec.size() < kGroupCount + 2) return;
    if (load<std::uint32_t>(rec, 0) != kRelationCache || rec[kCacheLevel] != 3) return;
    std::uint32_t kb = load<std::uint32_t>(rec, kCacheSize) / 1024;
    unsigned groups = std::max<unsigned>(load<std::uint16_t>(rec, kGroupCount), 1);
    for (unsigned g = 0; g < groups; ++g) {
      size_t at = kGroupMasks + g * kGroupAffinitySize;
      // Ten bytes cover the mask and the group number; a cut-off entry ends the loop, but masks
      // already read still count.
      if (rec.size() < at + 10) break;
      auto mask = load<std::uint64_t>(rec, at);
      auto group = load<std::uint16_t>(rec, at + 8);
      for (unsigned bit = 0; bit < 64; ++bit) {
        // Mask 0x5 in group 1 gives the size to processors (1, 0) and (1, 2).
        if (mask & (std::uint64_t{1} << bit)) map[{group, static_cast<std::uint8_t>(bit)}] = kb;
      }
    }
  });
  return map;
}

std::vector<CpuSetInfo> parse_cpu_set_records(std::span<const std::uint8_t> buffer,
                                              const L3CacheMap& l3) {
  std::vector<CpuSetInfo> sets;
  walk_records(buffer, 0, [&](std::span<const std::uint8_t> rec) {
    if (rec.size() < kSetEfficiency + 1) return;
    CpuSetInfo info;
    info.id = load<std::uint32_t>(rec, kSetId);
    auto key = std::make_pair(load<std::uint16_t>(rec, kSetGroup), rec[kSetLogical]);
    auto it = l3.find(key);
    // One set left at 0 here is enough to make choose_cpu_sets pick nothing for largest_cache.
    info.l3_kb = it == l3.end() ? 0 : it->second;
    info.llc_index = rec[kSetLlc];
    info.efficiency_class = rec[kSetEfficiency];
    sets.push_back(info);
  });
  return sets;
}

std::optional<std::vector<std::uint32_t>> choose_cpu_sets(std::span<const CpuSetInfo> sets,
                                                          CpuSetPreference preference) {
  if (sets.empty()) return std::nullopt;
  auto value = [&](const CpuSetInfo& s) -> std::uint32_t {
    return preference == CpuSetPreference::largest_cache ? s.l3_kb : s.efficiency_class;
  };
  auto [lo, hi] = std::minmax_element(sets.begin(), sets.end(), [&](const auto& a, const auto& b) {
    return value(a) < value(b);
  });
  std::uint32_t min = value(*lo), max = value(*hi);
  if (preference == CpuSetPreference::largest_cache) {
    // With a minimum of 32768 KB the maximum must reach 49152: 98304 passes, 40960 does not. The
    // 64-bit sum cannot overflow.
    if (min == 0 || std::uint64_t{max} < std::uint64_t{min} + min / 2) return std::nullopt;
  } else if (min == max) {
    return std::nullopt;
  }
  std::vector<std::uint32_t> picked;
  for (const auto& s : sets) {
    if (value(s) == max) picked.push_back(s.id);
  }
  if (picked.size() < 4 || picked.size() >= sets.size()) return std::nullopt;
  return picked;
}

std::optional<std::uint32_t> parse_build_number(std::string_view text) { return parse_decimal_u32(text); }

SystemInfo make_system_info(std::optional<std::uint8_t> battery_flag,
                            const Result<std::optional<RegData>>& build,
                            const Result<std::optional<RegData>>& cpu_name,
                            std::span<const CpuSetInfo> topology) {
  auto sz = [](const Result<std::optional<RegData>>& r) -> const std::string* {
    // A failed read, an absent value and a value of another registry type all count as no text.
    if (!r || !*r) return nullptr;
    const auto* s = std::get_if<RegSz>(&**r);
    return s ? &s->value : nullptr;
  };
  SystemInfo info;
  info.laptop = battery_flag && *battery_flag != 128 && *battery_flag != 255;
  if (const std::string* text = sz(build)) info.build = parse_build_number(*text).value_or(0);
  if (const std::string* text = sz(cpu_name)) info.cpu_name = std::string(trim(*text));
  info.split_cache = choose_cpu_sets(topology, CpuSetPreference::largest_cache).has_value();
  info.hybrid = choose_cpu_sets(topology, CpuSetPreference::performance_cores).has_value();
  return info;
}

}  // namespace vorflux

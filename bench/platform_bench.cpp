// Host benchmarks of the platform layer's pure decisions.
#include <benchmark/benchmark.h>

#include "platform/cpu_topology.hpp"
#include "platform/guid.hpp"
#include "platform/registry_data.hpp"
#include "platform/screen_geometry.hpp"

namespace {

// Times four decisions that work on plain values: each input is fixed before its loop or is a
// literal, so no state passes between the benchmarks.
void BM_ChooseCpuSets(benchmark::State& state) {
  std::vector<vorflux::CpuSetInfo> sets;
  // Ids run from 256 to 287; the first 16 sets carry 32768 and the last 16 carry 98304, giving
  // largest_cache two groups to tell apart.
  for (std::uint32_t i = 0; i < 32; ++i) sets.push_back({256 + i, i < 16 ? 32768u : 98304u, 0, 0});
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        vorflux::choose_cpu_sets(sets, vorflux::CpuSetPreference::largest_cache));
  }
}
BENCHMARK(BM_ChooseCpuSets);

void BM_DecodeRegSz(benchmark::State& state) {
  std::vector<std::uint8_t> bytes;
  // A zero after each ASCII character makes UTF-16LE, and the two zeros after the loop are its
  // terminator.
  for (char c : std::string("C:\\Program Files\\Steam\\steamapps\\common")) {
    bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(0);
  }
  bytes.push_back(0);
  bytes.push_back(0);
  for (auto _ : state) benchmark::DoNotOptimize(vorflux::decode_reg_value(vorflux::kRegSz, bytes));
}
BENCHMARK(BM_DecodeRegSz);

void BM_ParseGuid(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorflux::parse_guid("{8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C}"));
  }
}
BENCHMARK(BM_ParseGuid);

void BM_WindowCoverage(benchmark::State& state) {
  // The window sticks out 8 pixels on every side, 1936 by 1096 over a 1920 by 1080 monitor.
  vorflux::ScreenRect w{-8, -8, 1928, 1088}, m{0, 0, 1920, 1080};
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorflux::window_coverage(w, m));
    benchmark::DoNotOptimize(vorflux::window_fullscreen(w, m));
  }
}
BENCHMARK(BM_WindowCoverage);

}  // namespace

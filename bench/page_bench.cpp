// One frame of the whole page with "All settings" open on a headless
// context (layout and drawing, no renderer), over the fake machine: plain,
// and with the status cache rebuilt.
#include <benchmark/benchmark.h>

#include "page_rig.hpp"

namespace {

using vorflux::bench::PageRig;

void BM_PageFrameAllSettingsOpen(benchmark::State& state) {
  PageRig rig;
  for (auto _ : state) rig.frame();
}
BENCHMARK(BM_PageFrameAllSettingsOpen)->Unit(benchmark::kMicrosecond);

void BM_PageFrameRebuildingStatusCache(benchmark::State& state) {
  PageRig rig;
  for (auto _ : state) {
    rig.app.status_cache.built.reset();
    rig.frame();
  }
}
BENCHMARK(BM_PageFrameRebuildingStatusCache)->Unit(benchmark::kMicrosecond);

}  // namespace

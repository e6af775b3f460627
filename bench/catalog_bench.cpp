// Start-up cost of the built-in catalog: parse the TOML text, read the
// records and check the catalog's rules.
#include <benchmark/benchmark.h>

#include "catalog/catalog.hpp"

namespace {

void BM_LoadBuiltinCatalog(benchmark::State& state) {
  for (auto _ : state) {
    auto catalog = vorflux::load_builtin_catalog();
    if (!catalog) state.SkipWithError(catalog.error().c_str());
    benchmark::DoNotOptimize(catalog);
  }
}
BENCHMARK(BM_LoadBuiltinCatalog)->Unit(benchmark::kMicrosecond);

}  // namespace

// The engine's costs: a journal save (dominated by the flush to disk), the
// states of the whole catalog as the tweak lists ask for them, and the play
// history read at every game start.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "catalog/catalog.hpp"
#include "engine/engine.hpp"
#include "engine/undo_store.hpp"
#include "storage/store.hpp"
#include "support/fake_ops.hpp"
#include "watcher/history.hpp"

namespace {

using namespace vorflux;
namespace fs = std::filesystem;

// Each benchmark builds its input before its timing loop, so only the calls inside the loop count.
// The two that write to disk and the one that opens an engine get their folder from bench_dir,
// which deletes leftovers first: the library may call a benchmark function several times, and each
// call must start from an empty folder. The save and history benchmarks delete their folder again
// at the end.
fs::path bench_dir(const char* name) {
  fs::path dir = fs::temp_directory_path() / (std::string("vorflux-bench-") + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void BM_SaveJournal100(benchmark::State& state) {
  const fs::path dir = bench_dir("journal");
  std::vector<Entry> entries;
  for (int i = 0; i < 100; ++i) {
    // Even entries hold a registry value and odd ones a power setting, so the saved journal has 50
    // of each kind.
    if (i % 2 == 0)
      entries.push_back({"game_mode_on", prior::Registry{"HKCU\\Software\\Microsoft\\GameBar", "AutoGameModeEnabled",
                                                         RegData{RegDword{static_cast<std::uint32_t>(i)}}}});
    else
      entries.push_back({"core_parking_off", prior::PowerSetting{"381b4222-f694-41f0-9685-ff5bb260df2e",
                                                                 "54533251-82be-4824-96c1-47b60b740d00",
                                                                 "0cc5b647-c1df-4637-891a-dec35c318583", 10, 5}});
  }
  for (auto _ : state) {
    // The folder stays the same for the whole loop, so the passes after the first save over an
    // existing journal.
    auto r = save_journal(dir, entries);
    if (!r) state.SkipWithError(r.error().c_str());
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_SaveJournal100)->Unit(benchmark::kMicrosecond);

// Times the text rendering alone, without the disk. All 100 entries are copies of one registry
// entry, so unlike BM_SaveJournal100 it covers no power settings.
void BM_JournalText100(benchmark::State& state) {
  std::vector<Entry> entries(100, Entry{"game_mode_on", prior::Registry{"HKCU\\Software\\Microsoft\\GameBar",
                                                                        "AutoGameModeEnabled", RegData{RegDword{1}}}});
  for (auto _ : state) benchmark::DoNotOptimize(journal_json(entries));
}
BENCHMARK(BM_JournalText100)->Unit(benchmark::kMicrosecond);

void BM_TweakStateAll19(benchmark::State& state) {
  auto catalog = load_builtin_catalog();
  // Leave before the catalog is dereferenced below, since a failed load holds no value.
  if (!catalog) {
    state.SkipWithError(catalog.error().c_str());
    return;
  }
  auto ops = std::make_shared<testing::FakeOps>();
  ops->set_power_value(testing::FakeOps::kBalanced, "54533251-82be-4824-96c1-47b60b740d00",
                       "0cc5b647-c1df-4637-891a-dec35c318583", {100, 5});
  ops->put_reg("HKCU\\Software\\Microsoft\\GameBar", "AutoGameModeEnabled", RegDword{1});
  Engine engine = open_engine(*catalog, ops, bench_dir("state"));
  std::vector<std::string> ids;
  // The ids are copied up front, so the loop times one tweak_state call per id and not the walk
  // over the catalog.
  for (const Tweak& t : engine.catalog.tweak) ids.push_back(t.id);
  for (auto _ : state) {
    for (const std::string& id : ids) benchmark::DoNotOptimize(tweak_state(engine, id));
    auto held = ops->lock();
    ops->calls.clear();  // the fake's call log would otherwise grow without end
  }
  // Reports how many tweaks a pass covered, so the cost of one tweak can be worked out from the
  // time of a pass.
  state.counters["tweaks"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_TweakStateAll19)->Unit(benchmark::kMicrosecond);

void BM_LoadHistory500AndSummary(benchmark::State& state) {
  const fs::path dir = bench_dir("history");
  std::vector<Record> records;
  for (int i = 0; i < 500; ++i) {
    // Every fifth record is game.exe, so the summary finds 100 matches among 500; the rest spread
    // over other0.exe to other6.exe. Start times lie one hour apart.
    records.push_back(Record{i % 5 == 0 ? "game.exe" : "other" + std::to_string(i % 7) + ".exe",
                             "Some Game Name", 1'700'000'000u + static_cast<std::uint64_t>(i) * 3600, 42.123456789,
                             151234, 59.87654321, 48.0048004800480, 31.25, 6});
  }
  // A failed save needs no return: once an error is set, the loop below runs no pass.
  if (auto r = save_store_file(dir, kHistoryFile, history_json(records)); !r) state.SkipWithError(r.error().c_str());
  for (auto _ : state) {
    auto history = load_history(dir);
    if (!history) state.SkipWithError("history did not load");
    benchmark::DoNotOptimize(history_summary(*history, "game.exe"));
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_LoadHistory500AndSummary)->Unit(benchmark::kMicrosecond);

}  // namespace

// One frame of the whole page with "All settings" open on a headless
// context (layout and drawing, no renderer), over the fake machine: plain,
// and with the status cache rebuilt.
#include <benchmark/benchmark.h>

#include "app/draw_app.hpp"
#include "catalog/catalog.hpp"
#include "support/fake_ops.hpp"
#include "support/temp_dir.hpp"
#include "ui/headless.hpp"

namespace {

using namespace vorflux;

struct PageRig {
  PageRig() {
    Config c = default_config();
    c.first_run_done = true;
    c.show_all_settings = true;
    app.config = make_shared_record<Config>(c);
    app.runtime_state = make_shared_record<RuntimeState>();
    app.per_game = make_shared_record<PerGame>();
    app.engine = open_engine(*load_builtin_catalog(), std::make_shared<testing::FakeOps>(), dir.path());
    app.data_folder = dir.path();
    for (int i = 0; i < 3; ++i) frame();
  }
  void frame() {
    h.frame([&](toolkit::Ui& ui) { draw_app(app, ui, h.ctx.now()); });
  }
  testing::TempDir dir{"page-bench"};
  testing::PageHeadless h;
  AppState app;
};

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

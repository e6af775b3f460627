// One frame of the whole page with "All settings" open on a headless
// context (layout and drawing, no renderer), over the fake machine: plain,
// and with the status cache rebuilt.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include "app/draw_app.hpp"
#include "catalog/catalog.hpp"
#include "support/fake_ops.hpp"
#include "support/temp_dir.hpp"
#include "ui/headless.hpp"
#include "ui/text_styles.hpp"

namespace {

using namespace vorflux;

struct PageRig {
  PageRig() {
    for (toolkit::Theme t : {toolkit::Theme::Dark, toolkit::Theme::Light}) apply_ui_style(ctx.style_of(t));
    ctx.set_theme_preference(toolkit::ThemePreference::Dark);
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
    ImGui::SetCurrentContext(ctx.imgui());
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    (void)ctx.prepare_fonts();
    ctx.begin_frame({{380, 660}, 1.0f, std::nullopt, false});
    draw_app(app, ctx.root_ui(), ctx.now());
    ctx.end_frame();
  }
  testing::TempDir dir{"page-bench"};
  toolkit::Context ctx;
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

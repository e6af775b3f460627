#pragma once
// The whole page with "All settings" open over the fake machine, drawn on a
// headless context: the host benchmark and the one under Wine share it.
#include "app/draw_app.hpp"
#include "catalog/catalog.hpp"
#include "support/fake_ops.hpp"
#include "support/temp_dir.hpp"
#include "ui/headless.hpp"

namespace vorflux::bench {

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
  ImDrawData* frame() {
    return h.frame([&](toolkit::Ui& ui) { draw_app(app, ui, h.ctx.now()); });
  }
  testing::TempDir dir{"page-bench"};
  testing::PageHeadless h;
  AppState app;
};

}  // namespace vorflux::bench

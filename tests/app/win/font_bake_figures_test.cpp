// Figures for the closing note, not a check: what baking the window's fonts
// costs under Wine, the same fonts and first frame as the program's.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "../window_rig.hpp"
#include "toolkit/win/runtime.hpp"

namespace vorflux {
namespace {

TEST(WindowFigures, DISABLED_FirstFrameFontBaking) {
  testing::TempDir dir{"font-bake"};
  testing::ThreadRecorder threads;
  AppPlatform platform = threads.platform();
  platform.builtin_font = toolkit::win::builtin_font;
  testing::HeadlessUi ui;
  AppInputs in = testing::make_inputs(dir.path());
  toolkit::CreationContext cc{ui.ctx, ui.ctx.repaint_handle()};
  auto app = create_app(cc, clone_app_inputs(in), platform);
  ASSERT_TRUE(app);
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(ui.ctx.prepare_fonts());
  const auto t1 = std::chrono::steady_clock::now();
  ui.frame([&](toolkit::Ui& root) { (void)root; });
  const auto t2 = std::chrono::steady_clock::now();
  std::printf("font baking %.1f ms, first headless frame after it %.1f ms\n",
              std::chrono::duration<double, std::milli>(t1 - t0).count(),
              std::chrono::duration<double, std::milli>(t2 - t1).count());
  testing::stop_watcher(**app, in.watcher_slot);
}

}  // namespace
}  // namespace vorflux

// One frame of the whole page with a running game (every card of the home
// page drawn: icon, tiles, comparison, optimizations, tip), headless: the
// logic and drawing of a frame without a renderer.
#include <benchmark/benchmark.h>

#include "app/draw_app.hpp"
#include "support/headless_ui.hpp"
#include "ui/home_fixtures.hpp"
#include "ui/ui_rig.hpp"

namespace {

void BM_HomePageFrameWithARunningGame(benchmark::State& state) {
  vorflux::testing::HeadlessUi h;
  vorflux::testing::UiRig rig;
  rig.ui.config->lock()->first_run_done = true;
  vorflux::testing::running_game(rig.ui);
  for (auto _ : state) {
    h.frame([&](vorflux::toolkit::Ui& ui) { vorflux::draw_app(rig.ui, ui, rig.now); });
  }
}
BENCHMARK(BM_HomePageFrameWithARunningGame)->Unit(benchmark::kMicrosecond);

void BM_HomePageFrameWaitingWithLastGame(benchmark::State& state) {
  vorflux::testing::HeadlessUi h;
  vorflux::testing::UiRig rig;
  rig.ui.config->lock()->first_run_done = true;
  vorflux::testing::last_game(rig.ui);
  for (auto _ : state) {
    h.frame([&](vorflux::toolkit::Ui& ui) { vorflux::draw_app(rig.ui, ui, rig.now); });
  }
}
BENCHMARK(BM_HomePageFrameWaitingWithLastGame)->Unit(benchmark::kMicrosecond);

}  // namespace

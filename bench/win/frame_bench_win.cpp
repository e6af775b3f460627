// Frames of the page headless under Wine (Google Benchmark does not run in
// the cross build): the page with "All settings" open and home with a
// running game, as bench/page_bench.cpp and bench/home_bench.cpp draw them
// on the host (and home waiting for a game), and what comparing a frame with the one presented last costs.
//
//   vorflux_frame_bench.exe [frames]
//
// Prints "<case>_median_ms=", "<case>_mean_ms=", "<case>_vertices=" and
// "<case>_compare_ms=" (the comparison of two equal frames) per case.
#include <windows.h>

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../page_rig.hpp"
#include "app/draw_app.hpp"
#include "platform/win/console.hpp"
#include "support/headless_ui.hpp"
#include "toolkit/repaint.hpp"
#include "ui/home_fixtures.hpp"
#include "ui/ui_rig.hpp"

using namespace vorflux;

namespace {

using clock_type = std::chrono::steady_clock;

void out(const std::string& line) { write_stdout(line + "\n"); }

std::string ms(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

double since_ms(clock_type::time_point t0) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

void measure(const std::string& name, int frames, const std::function<ImDrawData*()>& frame) {
  for (int i = 0; i < 5; ++i) frame();
  std::vector<double> samples;
  double total = 0;
  for (int i = 0; i < frames; ++i) {
    const auto t0 = clock_type::now();
    frame();
    samples.push_back(since_ms(t0));
    total += samples.back();
  }
  std::sort(samples.begin(), samples.end());
  out(name + "_median_ms=" + ms(samples[samples.size() / 2]));
  out(name + "_mean_ms=" + ms(total / frames));

  toolkit::PresentedFrame presented;
  ImDrawData* d = frame();
  out(name + "_vertices=" + std::to_string(d->TotalVtxCount));
  presented.remember(*d, {8, 8, 8, 180});
  d = frame();
  int same = 0;
  const auto t0 = clock_type::now();
  for (int i = 0; i < frames; ++i) same += presented.same(*d, {8, 8, 8, 180}) ? 1 : 0;
  out(name + "_compare_ms=" + ms(since_ms(t0) / frames));
  out(name + "_frames_equal=" + std::string(same == frames ? "yes" : "no"));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int frames = argc > 1 ? std::max(10, _wtoi(argv[1])) : 300;
  {
    bench::PageRig page;
    measure("all_settings", frames, [&] { return page.frame(); });
  }
  {
    testing::HeadlessUi h;
    testing::UiRig rig;
    rig.ui.config->lock()->first_run_done = true;
    measure("home_waiting", frames,
            [&] { return h.frame([&](toolkit::Ui& ui) { draw_app(rig.ui, ui, rig.now); }); });
  }
  {
    testing::HeadlessUi h;
    testing::UiRig rig;
    rig.ui.config->lock()->first_run_done = true;
    testing::running_game(rig.ui);
    measure("home_running", frames,
            [&] { return h.frame([&](toolkit::Ui& ui) { draw_app(rig.ui, ui, rig.now); }); });
  }
  return 0;
}

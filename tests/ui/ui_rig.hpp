#pragma once
// An AppState over the fake machine, a temporary data folder, a scripted
// clock, a scripted start-with-Windows task and link opener; the watcher
// channel's receiving end counts the rechecks.
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/test_catalog.hpp"
#include "state/app_state.hpp"
#include "support/fake_ops.hpp"
#include "support/temp_dir.hpp"

namespace vorflux::testing {

class UiRig {
 public:
  explicit UiRig(Catalog catalog = test_catalog()) {
    for (const char* plan : {FakeOps::kBalanced, FakeOps::kHighPerformance})
      ops->set_power_value(plan, kProcessorGroup, kCoreParkingMin, {0, 0});
    auto [tx, rx] = make_watcher_channel();
    rx_ = std::move(rx);
    ui.config = make_shared_record<Config>(default_config());
    ui.runtime_state = make_shared_record<RuntimeState>();
    PerGame store;
    store.data_dir = dir.path();
    ui.per_game = make_shared_record<PerGame>(std::move(store));
    ui.engine = open_engine(std::move(catalog), ops, dir.path());
    ui.data_folder = dir.path();
    ui.watcher_commands = std::move(tx);
    ui.seams.now = [this] { return now; };
    ui.seams.set_start_with_windows = [this](bool on) -> Status {
      task_calls.push_back(on);
      return task_result;
    };
    ui.seams.open_link = [this](std::string_view url) -> Status {
      opened.emplace_back(url);
      return link_result;
    };
  }

  // Rechecks sent since the last call.
  int rechecks() {
    int n = 0;
    while (rx_.try_recv().status == RecvStatus::value) ++n;
    return n;
  }
  Config config() { return clone_config(*ui.config->lock()); }
  void advance(std::chrono::milliseconds d) { now += d; }
  // config.json cannot be written: its folder is a file.
  void block_config_saves() {
    std::ofstream(dir / "blocked") << "x";
    ui.data_folder = dir / "blocked";
  }
  std::string notice_text() const { return ui.notice ? ui.notice->text : std::string("<none>"); }
  bool notice_ok() const { return ui.notice && ui.notice->ok; }

  std::shared_ptr<FakeOps> ops = std::make_shared<FakeOps>();
  TempDir dir{"ui"};
  AppClock::time_point now = AppClock::time_point{} + std::chrono::hours(1);
  std::vector<bool> task_calls;
  Status task_result;
  std::vector<std::string> opened;
  Status link_result;
  AppState ui;

 private:
  WatcherReceiver rx_;
};

}  // namespace vorflux::testing

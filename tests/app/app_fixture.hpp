#pragma once
// An application state over the fake system and a temporary data folder,
// and a tray port that records what the window asked of the tray.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_logic.hpp"
#include "catalog/catalog.hpp"
#include "engine/engine.hpp"
#include "state/app_state.hpp"
#include "support/fake_ops.hpp"
#include "support/temp_dir.hpp"

namespace vorflux::testing {

struct RecordingTrayPort final : TrayPort {
  struct Post {
    std::uintptr_t window;
    bool running;
    std::string tooltip;  // what the tray would read when it handles the post
  };
  TrayShared* shared = nullptr;
  std::vector<Post> posts;
  std::vector<std::uintptr_t> deletes;
  void post_game_running(std::uintptr_t window, bool running) override {
    std::string tip;
    if (shared) {
      std::lock_guard lock(shared->tooltip_mutex);
      tip = shared->tooltip;
    }
    posts.push_back({window, running, tip});
  }
  void delete_icon(std::uintptr_t window) override { deletes.push_back(window); }
};

struct AppFixture {
  AppFixture() {
    app.data_folder = dir.path();
    // As the program does: its actions reach the system through the engine.
    app.engine = open_engine(load_builtin_catalog().value(), ops, dir.path());
    app.config = make_shared_record<Config>(default_config());
    app.runtime_state = make_shared_record<RuntimeState>();
    app.per_game = make_shared_record<PerGame>(PerGame{{}, dir.path()});
    auto [wtx, wrx] = make_watcher_channel();
    app.watcher_commands = std::move(wtx);
    watcher = std::move(wrx);
    auto [ttx, trx] = make_tray_channel();
    tray_sender = std::move(ttx);
    app.tray_commands = std::move(trx);
    port.shared = &tray;
  }
  void set_game(std::optional<std::string> name) {
    auto s = app.runtime_state->lock();
    if (name) {
      s->current_game = RunningGame{};
      s->current_game->name = *name;
    } else {
      s->current_game.reset();
    }
  }
  std::string tooltip() {
    std::lock_guard lock(tray.tooltip_mutex);
    return tray.tooltip;
  }

  TempDir dir{"app"};
  std::shared_ptr<FakeOps> ops = std::make_shared<FakeOps>();
  AppState app;
  WatcherReceiver watcher;
  TraySender tray_sender;
  TrayShared tray;
  RecordingTrayPort port;
};

}  // namespace vorflux::testing

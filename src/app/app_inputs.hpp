#pragma once
// What the window start-up hands to the window-creation step: the catalog
// lists, the data folder, the shared records, the engine and watcher channel
// waiting to be taken once, and the slot for the watcher's thread.
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "catalog/records.hpp"
#include "engine/config.hpp"
#include "engine/engine.hpp"
#include "pergame/per_game.hpp"
#include "platform/system_ops.hpp"
#include "util/shared.hpp"
#include "watcher/runtime_state.hpp"

namespace vorflux {

struct WatcherHandoverContent {
  WatcherReceiver receiver;
  Engine engine;
  WatcherSender sender;
};
using WatcherHandover = SharedRef<std::optional<WatcherHandoverContent>>;
// The watcher's join handle; `finished` is ready once its body returned,
// so the end of the program can wait for it with a time limit.
struct WatcherThread {
  std::thread thread;
  std::future<void> finished;
};
using WatcherSlot = SharedRef<std::optional<WatcherThread>>;

struct AppInputs {
  std::vector<PresetDef> presets;
  std::vector<Tweak> tweaks;
  std::filesystem::path data_dir;
  std::shared_ptr<SystemOps> ops;
  SharedRef<Config> config;
  SharedRef<RuntimeState> runtime_state;
  SharedRef<PerGame> per_game;
  WatcherHandover handover;
  WatcherSlot watcher_slot;
};

// A fresh copy for one start attempt: lists copied, one more reference to
// every share.
std::unique_ptr<AppInputs> clone_app_inputs(const AppInputs& inputs);

}  // namespace vorflux

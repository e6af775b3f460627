#pragma once
// The window mode's platform pieces as stand-ins: threads recorded (and
// refused on demand), a fatal hook that throws, a scan that finds nothing,
// and a toolkit that runs the creator on a headless context.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <thread>
#include <vector>

#include "app/create_app.hpp"
#include "app/run_window.hpp"
#include "app_fixture.hpp"
#include "catalog/catalog.hpp"
#include "catalog/debug_text.hpp"
#include "support/fake_ops.hpp"
#include "support/headless_ui.hpp"

namespace vorflux::testing {

struct FatalCalled {
  std::string text;
  std::source_location where;
};

struct ThreadRecorder {
  std::mutex mutex;
  std::vector<std::string> started;
  std::optional<std::string> refuse;  // a thread of this name cannot start
  std::atomic<int> tray_runs{0};

  AppPlatform platform() {
    AppPlatform p;
    p.scan = [] { return std::vector<LibraryGame>{}; };
    p.tray_main = [this](TraySender, RepaintCallback, TrayWindowCell cell) {
      cell->store(0x7a7);
      ++tray_runs;
    };
    p.start_thread = [this](std::string_view name, std::function<void()> body) -> std::optional<std::thread> {
      {
        std::lock_guard lock(mutex);
        if (refuse && *refuse == name) return std::nullopt;
        started.emplace_back(name);
      }
      return start_named_thread(name, std::move(body), nullptr);
    };
    p.fatal = [](std::string_view text, std::source_location where) {
      throw FatalCalled{std::string(text), where};
    };
    return p;
  }
};

inline AppInputs make_inputs(const std::filesystem::path& dir, Config config = default_config()) {
  Result<Catalog> catalog = load_builtin_catalog();
  AppInputs in;
  in.ops = std::make_shared<FakeOps>();
  in.data_dir = dir;
  in.config = make_shared_record<Config>(std::move(config));
  in.runtime_state = make_shared_record<RuntimeState>();
  in.per_game = make_shared_record<PerGame>();
  auto [tx, rx] = make_watcher_channel();
  Catalog copy;
  copy.preset = clone_presets(catalog->preset);
  for (const Tweak& t : catalog->tweak) copy.tweak.push_back(clone_tweak(t));
  in.handover = make_shared_record<std::optional<WatcherHandoverContent>>(
      WatcherHandoverContent{std::move(rx), open_engine(std::move(copy), in.ops, dir), std::move(tx)});
  in.watcher_slot = make_shared_record<std::optional<WatcherThread>>();
  in.presets = std::move(catalog->preset);
  in.tweaks = std::move(catalog->tweak);
  return in;
}

// Ends the watcher that create_app started and waits for it.
inline void stop_watcher(AppState& app, const WatcherSlot& slot) {
  (void)app.watcher_commands.send(WatcherCommand::shutdown);
  std::optional<WatcherThread> t = std::exchange(*slot->lock(), std::nullopt);
  if (t && t->thread.joinable()) t->thread.join();
}

}  // namespace vorflux::testing

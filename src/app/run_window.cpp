/*
 * Takes the program from its single-instance claim to the end of its window. run_window settles
 * the claim first and returns unless it is ours, then builds the shared records once and opens the
 * window with up to two renderers. Each try gets a clone of the inputs that points to the same
 * records, so the slot emptied by wait_for_watcher at the end is the one the clone carried.
 */
#include "app/run_window.hpp"

#include <cstdlib>
#include <source_location>
#include <fmt/format.h>

#include "app/logo.hpp"
#include "catalog/catalog.hpp"
#include "catalog/debug_text.hpp"
#include "storage/data_dir.hpp"

namespace vorflux {

// The catalog lists are cloned entry by entry, while config, runtime state, per-game data,
// handover and watcher slot remain the same shared records in both copies. A field added to
// AppInputs must be copied here too, or the window gets its default value.
std::unique_ptr<AppInputs> clone_app_inputs(const AppInputs& inputs) {
  auto copy = std::make_unique<AppInputs>();
  copy->presets = clone_presets(inputs.presets);
  for (const Tweak& t : inputs.tweaks) copy->tweaks.push_back(clone_tweak(t));
  copy->data_dir = inputs.data_dir;
  copy->ops = inputs.ops;
  copy->config = inputs.config;
  copy->runtime_state = inputs.runtime_state;
  copy->per_game = inputs.per_game;
  copy->handover = inputs.handover;
  copy->watcher_slot = inputs.watcher_slot;
  copy->unusable_undo_files = inputs.unusable_undo_files;
  return copy;
}

WindowOptions window_options(bool start_in_tray, bool always_on_top) {
  WindowOptions o;
  o.icon_edge = kLogoEdge;
  o.icon_rgba.assign(kLogoRgba.begin(), kLogoRgba.end());
  o.visible = !start_in_tray;
  o.always_on_top = always_on_top;
  return o;
}

namespace {

AppInputs build_shared_records(const WindowPlatform& platform) {
  AppInputs in;
  in.ops = platform.make_ops();
  in.data_dir = resolve_data_dir();
  Result<Catalog> catalog = load_builtin_catalog();
  if (!catalog) {
    platform.app.fatal("built-in tweak catalog is valid", std::source_location::current());
    // Keeps the code below from dereferencing a failed catalog should the callback return after
    // all.
    std::abort();
  }
  in.config = make_shared_record<Config>(load_config(in.data_dir).value_or(default_config()));
  in.runtime_state = make_shared_record<RuntimeState>();
  // The engine owns a separate clone, because the catalog's own lists are still read by
  // load_per_game and then moved into the inputs.
  Catalog engine_catalog;
  engine_catalog.preset = clone_presets(catalog->preset);
  for (const Tweak& t : catalog->tweak) engine_catalog.tweak.push_back(clone_tweak(t));
  Engine engine = open_engine(std::move(engine_catalog), in.ops, in.data_dir, &in.unusable_undo_files);
  in.per_game =
      make_shared_record<PerGame>(load_per_game(in.data_dir, catalog->tweak, &in.unusable_undo_files));
  // The window shows them as it shows the watcher's messages.
  if (!in.unusable_undo_files.empty()) {
    auto rs = in.runtime_state->lock();
    for (const UnusableStoreFile& f : in.unusable_undo_files) {
      rs->messages.push_back(unusable_store_file_text(f));
      // take_messages skips the list while the revision is unchanged, so each added message has to
      // move it.
      ++rs->revision;
    }
  }
  auto [sender, receiver] = make_watcher_channel();
  in.handover = make_shared_record<std::optional<WatcherHandoverContent>>(
      WatcherHandoverContent{std::move(receiver), std::move(engine), std::move(sender)});
  in.watcher_slot = make_shared_record<std::optional<WatcherThread>>();
  in.presets = std::move(catalog->preset);
  in.tweaks = std::move(catalog->tweak);
  return in;
}

void wait_for_watcher(const WindowPlatform& platform, const WatcherSlot& slot) {
  std::optional<WatcherThread> watcher;
  {
    // The thread is taken out under the lock but waited for outside it, so the slot is not locked
    // for the whole wait.
    auto s = slot->lock();
    watcher = std::exchange(*s, std::nullopt);
  }
  if (!watcher || !watcher->thread.joinable()) return;
  // The wait is on the future because std::thread::join has no time limit. On a timeout the thread
  // must be detached, since destroying a joinable std::thread ends the process through
  // std::terminate.
  if (watcher->finished.wait_for(platform.watcher_join_limit) == std::future_status::ready) {
    watcher->thread.join();
  } else {
    platform.log("the watcher did not end in time; leaving it to the end of the process");
    watcher->thread.detach();
  }
}

}  // namespace

void run_window(bool start_in_tray, const WindowPlatform& platform) {
  switch (platform.claim_instance(platform.ending_instance_limit)) {
    case InstanceClaim::ours: break;
    case InstanceClaim::running: {
      const bool reached = platform.hand_off();
      platform.log(fmt::format("already running; asked it to show its window: {}", reached));
      return;
    }
    case InstanceClaim::ending: {
      // Never beside it: it may still be undoing what this start would recover.
      const auto limit = std::chrono::duration_cast<std::chrono::seconds>(platform.ending_instance_limit);
      platform.log(fmt::format("an instance that is ending did not end within {} s; not starting beside it",
                               limit.count()));
      return;
    }
  }
  // Stores are opened only once the claim is ours.
  AppInputs inputs = build_shared_records(platform);
  bool on_top = false;
  {
    auto config = inputs.config->lock();
    on_top = config->always_on_top;
  }
  WindowOptions options = window_options(start_in_tray, on_top);

  // The shim takes ownership of its inputs, so every try needs a fresh clone. `options` is
  // captured by reference and differs between tries only in the renderer.
  auto attempt = [&](WindowRenderer renderer) {
    options.renderer = renderer;
    return platform.run_native(options, app_creator_shim(clone_app_inputs(inputs), platform.app, platform.tray));
  };
  Status first = attempt(WindowRenderer::OpenGL);
  if (!first) {
    platform.log(fmt::format("OpenGL window failed ({}); trying Direct3D 12", first.error()));
    Status second = attempt(WindowRenderer::Direct3D12);
    if (!second) {
      const std::string text = fmt::format("Vorflux could not open its window: {}", second.error());
      platform.log(text);
      platform.write_stderr(text + "\n");
      platform.show_fatal(text);
    }
  }
  wait_for_watcher(platform, inputs.watcher_slot);
}

// Windows also gives a handle to a mutex that already exists, so the handle alone proves nothing:
// (true, 0) is ours, (true, 183) is not.
bool instance_is_ours(bool got_handle, std::uint32_t last_error) { return got_handle && last_error != 183; }

bool hand_off_to_running(InstanceWindows& windows) {
  // The foreground right is granted before the request, so that the other process already has it
  // when it acts. A failed post falls through to the main window, just as a missing tray window
  // does.
  if (std::uintptr_t tray = windows.find_tray_window(); tray != 0) {
    windows.allow_foreground(tray);
    if (windows.post_show(tray)) return true;
  }
  if (std::uintptr_t main = windows.find_main_window(); main != 0) {
    windows.allow_foreground(main);
    windows.restore_and_focus(main);
    return true;
  }
  return false;
}

}  // namespace vorflux

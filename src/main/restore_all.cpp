/*
 * Undoes the stored changes in a fixed order and returns an exit code: the leftover play session,
 * the start task and trace session, the tweaks, the per-game entries, then the settings. The
 * system is reached through the steps passed in. Failures to restore the session, tweaks or
 * per-game entries are collected as text, so the later parts still get their turn, and are printed
 * after the settings are saved.
 */
#include "main/restore_all.hpp"

#include <string>
#include <utility>
#include <vector>

#include "catalog/catalog.hpp"
#include "catalog/debug_text.hpp"
#include "engine/config.hpp"
#include "engine/engine.hpp"
#include "engine/undo_store.hpp"
#include "pergame/per_game.hpp"
#include "pergame/session.hpp"
#include "platform/crash.hpp"

namespace vorflux {

int restore_all_command(const RestoreAllSteps& steps) {
  auto out = [&](const std::string& line) { steps.write_stdout(line + "\n"); };
  // Asked before the data folder is even looked up, so nothing has been changed when this returns
  // 1.
  if (steps.other_instance_running()) {
    out(kRestoreAllRunning);
    return 1;
  }

  const std::shared_ptr<SystemOps> ops = steps.make_ops();
  const std::filesystem::path dir = steps.data_dir();

  // The catalog comes first: the undo files are checked against it before
  // anything they name is written.
  auto catalog = load_builtin_catalog();
  if (!catalog) fatal("built-in tweak catalog is valid: " + quoted_debug_text(catalog.error()));

  // A play session left over from a crash.
  std::vector<std::string> session_failures;
  if (auto entries = load_session(dir, catalog->tweak); entries && !entries->empty()) {
    session_failures = restore_session(*ops, dir, *entries);
  }

  // The catalog is moved into the engine here. Code below must use engine.catalog, and the session
  // step, which needs the local one, has to stay above.
  Engine engine = open_engine(std::move(*catalog), ops, dir);

  const bool task_removed = steps.set_start_with_windows(false).has_value();
  steps.stop_trace_session();

  std::vector<std::pair<std::string, std::string>> tweak_failures;
  for (TweakFailure& f : undo_all(engine)) tweak_failures.emplace_back(f.tweak, f.error);
  PerGame per_game = load_per_game(dir, engine.catalog.tweak);
  for (std::string& text : restore_per_game(per_game, *ops)) {
    // These texts already name the tweak and executable, so a failed undo prints as "could not
    // restore per-game: tweak (exe): error".
    tweak_failures.emplace_back("per-game", std::move(text));
  }

  // Settings that cannot be loaded are replaced by the defaults; loaded fields not changed below
  // are written back as they were.
  Config config = load_config(dir).value_or(default_config());
  config.preset = "none";
  config.overrides.clear();
  // The setting must not claim a task that is gone.
  if (task_removed) config.start_with_windows = false;
  const Status saved = save_config(dir, config);

  for (const std::string& text : session_failures) out("could not restore: " + text);
  for (const auto& [name, text] : tweak_failures) out("could not restore " + name + ": " + text);
  if (!saved) out("could not save settings: " + saved.error());

  const bool failed = !session_failures.empty() || !tweak_failures.empty() || !saved;
  if (!failed) out(kRestoreAllDone);
  return failed ? 1 : 0;
}

}  // namespace vorflux

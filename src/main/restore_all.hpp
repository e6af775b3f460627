#pragma once
// The --restore-all mode: undoes every change the program made, without a
// window, and reports each failure. The Windows entry (main/win/restore_all_win.hpp)
// fills RestoreAllSteps with the real system.
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/system_ops.hpp"
#include "util/result.hpp"

namespace vorflux {

inline constexpr const char* kRestoreAllRunning =
    "Vorflux is running; use Restore all in its window or quit it first";
inline constexpr const char* kRestoreAllDone = "Every change was undone.";

struct RestoreAllSteps {
  // A running instance holds the single-instance mutex; it would write its
  // stale journal and settings over what this command does.
  std::function<bool()> other_instance_running;
  std::function<std::shared_ptr<SystemOps>()> make_ops;
  std::function<std::filesystem::path()> data_dir;
  std::function<Status(bool)> set_start_with_windows;
  std::function<void()> stop_trace_session;
  std::function<void(std::string_view)> write_stdout;
};

// 0 when everything was undone, 1 when anything failed (or another instance
// runs). Only an invalid built-in catalog ends it early (fatal).
int restore_all_command(const RestoreAllSteps& steps);

}  // namespace vorflux

/*
 * Fills the restore-all steps with the Windows functions for the instance mutex, system access,
 * data folder, start task, trace session and console, then runs the shared command with them and
 * returns its exit code.
 */
#include "main/win/restore_all_win.hpp"

#include "frames/win/present_trace.hpp"
#include "main/restore_all.hpp"
#include "main/win/single_instance.hpp"
#include "platform/win/console.hpp"
#include "platform/win/start_task.hpp"
#include "platform/win/win_ops.hpp"
#include "storage/data_dir.hpp"

namespace vorflux {

int restore_all_command() {
  RestoreAllSteps steps;
  steps.other_instance_running = single_instance_mutex_exists;
  steps.make_ops = make_win_ops;
  steps.data_dir = resolve_data_dir;
  steps.set_start_with_windows = set_start_with_windows;
  steps.stop_trace_session = [] { stop_trace_session(); };
  steps.write_stdout = write_stdout;
  return restore_all_command(steps);
}

}  // namespace vorflux

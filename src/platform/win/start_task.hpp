#pragma once
// The start-with-Windows scheduled task "Vorflux" (at logon, highest run
// level, this executable with --tray).
#include "util/result.hpp"

namespace vorflux {

// on: create (or replace) the task; off: delete it (always succeeds once the
// task tool ran). Blocks until the tool has ended.
[[nodiscard]] Status set_start_with_windows(bool on);

}  // namespace vorflux

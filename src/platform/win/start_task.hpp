#pragma once
// The start-with-Windows scheduled task "Vorflux" (at logon, highest run
// level, this executable with --tray).
#include <windows.h>

#include <chrono>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace vorflux {

// How long the task tool may run. One that hangs (seen under Wine) must not
// keep --restore-all from the undo that follows it.
inline constexpr std::chrono::seconds kTaskToolLimit{60};

// on: create (or replace) the task; off: delete it (always succeeds once the
// task tool ran). Blocks until the tool has ended, at most kTaskToolLimit:
// then the tool is ended and the result is "schtasks did not finish within 60 s".
[[nodiscard]] Status set_start_with_windows(bool on);

// What a tool run without a window left behind.
struct ToolRun {
  DWORD exit_code = 0;
  std::string std_err;
};

// Runs `tool` with `command_line` as a child without a console window, with
// an empty standard input, and collects its standard error. A tool still
// running after `limit` is ended: "{name} did not finish within {limit} s".
Result<ToolRun> run_hidden_tool(const std::wstring& tool, std::wstring command_line,
                                std::chrono::seconds limit, std::string_view name);

}  // namespace vorflux

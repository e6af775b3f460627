#pragma once
// The start-with-Windows task: what the task tool is given and how its
// result is read. Running the tool is platform/win/start_task.hpp.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace vorflux {

inline constexpr std::string_view kTaskName = "Vorflux";

// The tool inside the system folder (GetSystemDirectoryW), never a folder an
// environment variable names: the program runs elevated.
std::string schtasks_path(std::string_view system_dir);

// on: /Create /F /TN Vorflux /SC ONLOGON /RL HIGHEST /TR "\"{exe}\" --tray";
// off: /Delete /F /TN Vorflux.
std::vector<std::string> schtasks_arguments(bool on, std::string_view exe_path);

// One argument quoted so that the C run-time's splitter gives it back
// unchanged (quotes only when needed; backslashes before a quote doubled).
std::string quote_argument(std::string_view arg);

// The quoted program followed by the quoted arguments, blank-separated.
std::string build_command_line(std::string_view program, const std::vector<std::string>& args);

// The outcome once the tool has run: off always succeeds; on succeeds with
// exit code 0, else the error is its standard error (UTF-8, trimmed), or
// "schtasks failed (exit {code})" when that is empty.
[[nodiscard]] Status schtasks_outcome(bool on, std::uint32_t exit_code, std::string_view std_err);

}  // namespace vorflux

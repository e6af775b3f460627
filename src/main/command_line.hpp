#pragma once
// Command line of vorflux.exe: splitting, the printed argument list, modes.
#include <string>
#include <string_view>
#include <vector>

namespace vorflux {

// Splits a Windows command line by the C run-time rules (the 2008 rules,
// with a doubled quote inside a quoted part) and drops the program path.
// Unpaired surrogates become U+FFFD, so every argument is valid UTF-8.
std::vector<std::string> split_command_line(std::u16string_view line);

// The argument list as logged: ["a", "b\"c"], escaping like a debug string.
std::string argument_list_text(const std::vector<std::string>& args);

enum class Mode { window, tray, version, selftest, restore_all, usage };

// Only the first argument decides, compared exactly.
Mode mode_for(const std::vector<std::string>& args);

// True for the two window modes (no argument, or "--tray" first).
bool mode_has_window(Mode mode);

extern const std::string_view kUsageText;

}  // namespace vorflux
